// The tray-icons model against a fake status-notifier watcher: the naming and hidden rules,
// viewer counting (nothing runs while no page shows the icons), and opening an icon's menu.
#include "platform/clock/manual_clock.h"
#include "platform/tray/fake_tray_presence.h"
#include "tools/demo_menu_bar_source.h"
#include "tools/menu_bar_icons.h"

#include <gtest/gtest.h>

namespace {

StatusItem item(const QString &service, const QString &title, const QString &tooltip = {},
    const QString &status = QStringLiteral("Active"))
{
    StatusItem i;
    i.service = service;
    i.path = QStringLiteral("/StatusNotifierItem");
    i.id = title.toLower();
    i.title = title;
    i.tooltip = tooltip;
    i.status = status;
    i.menuPath = QStringLiteral("/MenuBar");
    return i;
}

struct Fixture
{
    Fixture()
    {
        tray.setWatcher(true);
        tray.setAvailable(true);
    }
    FakeTrayPresence tray;
    TrayMenuBarSource source {tray};
    ManualClock clock;
    MenuBarIcons model {{source, clock}};
};

} // namespace

TEST(MenuBarIcons, DisplayNameDropsMarkerSuffixes)
{
    const struct
    {
        const char *name;
        const char *shown;
    } cases[] = {
        {"Backup Helper", "Backup "},
        {"XAgent", "XAgent"}, // not more than 5 + 2 characters
        {"XYAgent", "XYAgent"}, // 7 characters: still not more than 7
        {"XYZAgent", "XYZ"},
        {"Foo Menu Helper", "Foo Menu "}, // "Menu" is tested first, while the name still ends with "Helper"
        {"SyncMenu", "Sync"},
        {"Nextcloud", "Nextcloud"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(MenuBarIcons::displayName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shown)) << c.name;
    }
}

TEST(MenuBarIcons, LabelIdAndHiddenRules)
{
    const QList<StatusItem> items {
        item(QStringLiteral(":1.7"), QStringLiteral("Syncer"), QStringLiteral("Up to date")),
        item(QStringLiteral(":1.9"), QStringLiteral("Chat"), QStringLiteral("Unread")),
        item(QStringLiteral(":1.9"), QStringLiteral("Chat"), QStringLiteral("Unread"), QStringLiteral("Passive")),
        item(QStringLiteral(":1.12"), QString()),
    };
    const QList<MenuBarIcon> icons = MenuBarIcons::fromItems(items, true);
    ASSERT_EQ(icons.size(), 4);
    // One item of its application: the name, even with a tooltip.
    EXPECT_EQ(icons[0].label, QStringLiteral("Syncer"));
    EXPECT_EQ(icons[0].id, QStringLiteral("syncer#0#Syncer"));
    // Two items of one application with one label: told apart by their index.
    EXPECT_EQ(icons[1].label, QStringLiteral("Unread"));
    EXPECT_EQ(icons[1].id, QStringLiteral("chat#0#Unread"));
    EXPECT_EQ(icons[2].id, QStringLiteral("chat#1#Unread"));
    // No title and no Id: "App".
    EXPECT_EQ(icons[3].appName, QStringLiteral("App"));
    EXPECT_EQ(icons[3].id, QStringLiteral("App#0#App"));
    // Hidden: passive items; every item when no tray shows them. The watcher's order is kept.
    EXPECT_EQ((QList<bool> {icons[0].isHidden, icons[1].isHidden, icons[2].isHidden, icons[3].isHidden}),
        (QList<bool> {false, false, true, false}));
    for (const MenuBarIcon &icon : MenuBarIcons::fromItems(items, false))
        EXPECT_TRUE(icon.isHidden);
}

TEST(MenuBarIcons, FollowsTheWatcherOnlyWhileWatched)
{
    Fixture f;
    f.tray.setItems({item(QStringLiteral(":1.7"), QStringLiteral("Syncer"))});
    // Nobody watches: nothing is read, nothing runs.
    f.clock.advance(10000);
    EXPECT_EQ(f.tray.rescans, 0);
    EXPECT_TRUE(f.model.icons().isEmpty());
    EXPECT_EQ(f.clock.activeTimerCount(), 0);

    f.model.setActive(true);
    f.model.setActive(true);
    EXPECT_EQ(f.tray.followers, 1);
    EXPECT_EQ(f.model.icons().size(), 1);
    f.clock.advance(2000);
    EXPECT_EQ(f.tray.rescans, 1);

    // News from the watcher while watched shows at once.
    f.tray.setItems(
        {item(QStringLiteral(":1.7"), QStringLiteral("Syncer")), item(QStringLiteral(":1.8"), QStringLiteral("Chat"))});
    EXPECT_EQ(f.model.icons().size(), 2);

    f.model.setActive(false);
    EXPECT_TRUE(f.model.isPolling());
    f.model.setActive(false);
    f.model.setActive(false);
    EXPECT_EQ(f.model.watchers(), 0);
    EXPECT_FALSE(f.model.isPolling());
    EXPECT_EQ(f.tray.followers, 0);
    f.clock.advance(10000);
    EXPECT_EQ(f.tray.rescans, 1);

    // The watcher goes away: not trusted, no icons.
    f.model.setActive(true);
    f.tray.setWatcher(false);
    EXPECT_FALSE(f.model.trusted());
    EXPECT_TRUE(f.model.icons().isEmpty());
}

TEST(MenuBarIcons, OpeningShowsTheItemsMenuAfterTheCollapse)
{
    Fixture f;
    f.tray.setItems({item(QStringLiteral(":1.7"), QStringLiteral("Syncer"))});
    f.model.setActive(true);
    StatusMenuEntry root;
    root.children = {{3, QStringLiteral("Alpha item"), true, false, false, false, {}}};
    f.tray.menu = root;
    std::optional<StatusMenuEntry> shown;
    f.model.showMenu = [&](const StatusMenuEntry &menu, std::function<void(std::optional<int>)> done) {
        shown = menu;
        done(3);
    };
    int collapsed = 0;
    f.model.open(f.model.icons().first(), [&] { ++collapsed; });
    EXPECT_EQ(collapsed, 1);
    f.clock.advance(349);
    EXPECT_TRUE(f.tray.calls.isEmpty());
    f.clock.advance(1);
    EXPECT_EQ(f.tray.calls, (QStringList {QStringLiteral("menu :1.7"), QStringLiteral("click :1.7 3")}));
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->children.first().label, QStringLiteral("Alpha item"));
    f.clock.advance(5000);
    EXPECT_FALSE(f.model.status().has_value());
}

TEST(MenuBarIcons, AnItemThatDoesNotOpenSaysSo)
{
    const struct
    {
        const char *name;
        bool hasMenu;
        bool answers;
        const char *activateError;
        bool gone;
    } cases[] = {
        {"menu never answers", true, false, "", false},
        {"activation refused", false, true, "org.freedesktop.DBus.Error.UnknownMethod", false},
        {"the item went away", true, true, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        StatusItem chat = item(QStringLiteral(":1.9"), QStringLiteral("Chat"));
        if (!c.hasMenu)
            chat.menuPath.clear();
        f.tray.setItems({chat});
        f.model.setActive(true);
        const MenuBarIcon icon = f.model.icons().first();
        f.tray.menuAnswers = c.answers;
        f.tray.activateError = QString::fromUtf8(c.activateError);
        f.model.showMenu = [](const StatusMenuEntry &, std::function<void(std::optional<int>)>) {};
        if (c.gone)
            f.tray.setItems({});
        f.model.open(icon, [] {});
        f.clock.advance(350 + 2000);
        ASSERT_TRUE(f.model.status().has_value());
        EXPECT_EQ(*f.model.status(), QStringLiteral("Chat didn't open its menu."));
        // The next open clears it.
        f.model.open(icon, [] {});
        EXPECT_FALSE(f.model.status().has_value());
    }
}

TEST(MenuBarIcons, DemoSourceServesTheSampleAndItsIconsNeverOpen)
{
    DemoMenuBarSource demo;
    ManualClock clock;
    MenuBarIcons model({demo, clock});
    EXPECT_TRUE(model.trusted());
    EXPECT_TRUE(model.icons().isEmpty()) << "read only once a view watches";
    model.setActive(true);
    ASSERT_EQ(model.icons().size(), 6);
    EXPECT_EQ(model.hidden().size(), 3);
    EXPECT_EQ(model.icons().first().label, QStringLiteral("Updates"));
    EXPECT_EQ(model.icons().first().fallbackSymbol, QStringLiteral("arrow.down.circle.fill"));
    // Nothing stands behind a sample: the panel stays and no failure is told.
    int collapsed = 0;
    model.open(model.icons().first(), [&] { ++collapsed; });
    clock.advance(3000);
    EXPECT_EQ(collapsed, 0);
    EXPECT_FALSE(model.status().has_value());
}
