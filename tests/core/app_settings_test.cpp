#include "core/app_settings.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/defaults/memory_defaults_store.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QJsonArray strings(std::initializer_list<const char *> items)
{
    QJsonArray a;
    for (const char *s : items)
        a.append(QString::fromLatin1(s));
    return a;
}

QStringList rawTabs(const QList<Tab> &tabs)
{
    QStringList out;
    for (Tab t : tabs)
        out << Tabs::rawValue(t);
    return out;
}

const QString geometry = QStringLiteral("geometry");
const QString appearance = QStringLiteral("appearance");
const QString screenshots = QStringLiteral("screenshots");

// Records the settings' announcements to the shell while it lives, in order.
struct AnnounceRecorder
{
    QObject context;
    QStringList names;
    explicit AnnounceRecorder(AppSettings &s)
    {
        QObject::connect(&s, &AppSettings::notchGeometryChanged, &context, [this] { names << geometry; });
        QObject::connect(&s, &AppSettings::panelAppearanceChanged, &context, [this] { names << appearance; });
        QObject::connect(&s, &AppSettings::screenshotSettingsChanged, &context, [this] { names << screenshots; });
    }
};

} // namespace

TEST(AppSettingsLoading, EmptyDefaultsGiveTheDefaultsAndWriteNothing)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    EXPECT_DOUBLE_EQ(s.hoverDelay(), 0.2);
    EXPECT_TRUE(s.simulateNotch());
    EXPECT_FALSE(s.hideInFullScreen());
    EXPECT_TRUE(s.quietDuringCalls());
    EXPECT_EQ(s.appearance(), AppSettings::Appearance::system);
    EXPECT_EQ(s.dashboardTiles(), DashTiles::defaultLayout());
    EXPECT_EQ(s.visibleToggles(), QuickToggleNames::defaultVisible());
    EXPECT_EQ(s.visibleToggles().size(), 10);
    EXPECT_EQ(s.enabledTabs().size(), 17);
    EXPECT_EQ(s.orderedEnabledTabs(), Tabs::all());
    EXPECT_EQ(s.workdayStartMinutes(), 540);
    EXPECT_EQ(s.workdayEndMinutes(), 1080);
    EXPECT_EQ(s.focusMinutes(), 25);
    EXPECT_TRUE(store.writes().isEmpty());
}

TEST(AppSettingsLoading, NonArrayEnabledTabsGivesAllToolsAndWritesNothing)
{
    // Not an array, or an array that is not all strings: the whole value is rejected.
    const QList<QJsonValue> stored = {QStringLiteral("today"), 3, QJsonArray {1, QStringLiteral("today")},
        QJsonObject {{QStringLiteral("today"), true}}};
    for (const QJsonValue &value : stored) {
        MemoryDefaultsStore store(QJsonObject {{QStringLiteral("enabledTabs"), value}});
        FakeLoginItem login;
        AppSettings s(store, login);
        EXPECT_EQ(s.enabledTabs().size(), 17);
        EXPECT_TRUE(store.writes().isEmpty());
    }
}

TEST(AppSettingsLoading, OnlyTodayLoadsEightToolsSetsTheFlagsOnceAndNextLaunchAddsNothing)
{
    MemoryDefaultsStore store(QJsonObject {{QStringLiteral("enabledTabs"), strings({"today"})}});
    FakeLoginItem login;
    {
        AppSettings s(store, login);
        EXPECT_EQ(rawTabs(s.orderedEnabledTabs()),
            QStringList({"dashboard", "today", "aiUsage", "devServers", "menuBar", "calc", "game", "support"}));
        EXPECT_EQ(store.writeCount(QStringLiteral("enabledTabs")), 3);
        for (const char *flag : {"introduced.game", "introduced.menuBar", "introduced.devServers"})
            EXPECT_TRUE(store.value(QString::fromLatin1(flag)).toBool()) << flag;
        // Stored sorted.
        EXPECT_EQ(store.value(QStringLiteral("enabledTabs")).toArray(),
            strings({"aiUsage", "calc", "dashboard", "devServers", "game", "menuBar", "support", "today"}));
    }
    store.clearWrites();
    AppSettings again(store, login);
    EXPECT_EQ(again.enabledTabs().size(), 8);
    EXPECT_TRUE(store.writes().isEmpty());
}

TEST(AppSettingsLoading, SwitchedOffAfterIntroductionStaysOff)
{
    MemoryDefaultsStore store(QJsonObject {{QStringLiteral("enabledTabs"), strings({"today"})}});
    FakeLoginItem login;
    {
        AppSettings s(store, login);
        s.setEnabled(Tab::game, false);
        EXPECT_FALSE(s.enabledTabs().contains(Tab::game));
    }
    AppSettings next(store, login);
    EXPECT_FALSE(next.enabledTabs().contains(Tab::game));
}

TEST(AppSettingsLoading, ForcedToolsComeBackAtTheNextLaunch)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    {
        AppSettings s(store, login);
        s.setEnabled(Tab::calc, false);
        s.setEnabled(Tab::aiUsage, false);
        s.setEnabled(Tab::support, false);
        // Within the run the switch does turn them off.
        EXPECT_FALSE(s.enabledTabs().contains(Tab::calc));
        EXPECT_FALSE(s.enabledTabs().contains(Tab::support));
    }
    AppSettings next(store, login);
    for (Tab t : {Tab::calc, Tab::aiUsage, Tab::support, Tab::dashboard})
        EXPECT_TRUE(next.enabledTabs().contains(t)) << qPrintable(Tabs::rawValue(t));
}

TEST(AppSettingsLoading, UnknownEnabledStringsStillLoadTheForcedAndIntroducedTools)
{
    MemoryDefaultsStore store(QJsonObject {{QStringLiteral("enabledTabs"), strings({"Focus", "pomodoro"})}});
    FakeLoginItem login;
    AppSettings s(store, login);
    EXPECT_EQ(rawTabs(s.orderedEnabledTabs()),
        QStringList({"dashboard", "aiUsage", "devServers", "menuBar", "calc", "game", "support"}));
}

struct StoredValueCase
{
    const char *key;
    QJsonValue stored;
    std::function<bool(const AppSettings &)> check;
};

TEST(AppSettingsLoading, MistypedOrUnknownValuesGiveTheDefault)
{
    const std::vector<StoredValueCase> cases = {
        {"hoverDelay", QStringLiteral("0.5"), [](const AppSettings &s) { return s.hoverDelay() == 0.2; }},
        {"hoverDelay", 0.5, [](const AppSettings &s) { return s.hoverDelay() == 0.5; }},
        {"simulateNotch", 0, [](const AppSettings &s) { return s.simulateNotch(); }},
        {"simulateNotch", false, [](const AppSettings &s) { return !s.simulateNotch(); }},
        {"focusMinutes", QStringLiteral("30"), [](const AppSettings &s) { return s.focusMinutes() == 25; }},
        {"focusMinutes", 30.5, [](const AppSettings &s) { return s.focusMinutes() == 25; }},
        {"focusMinutes", 50, [](const AppSettings &s) { return s.focusMinutes() == 50; }},
        // Beyond int's range: not wrapped into a small number of minutes.
        {"focusMinutes", 4294967301.0, [](const AppSettings &s) { return s.focusMinutes() == 25; }},
        {"workdayStart", 480, [](const AppSettings &s) { return s.workdayStartMinutes() == 480; }},
        {"workdayStartMinutes", 480, [](const AppSettings &s) { return s.workdayStartMinutes() == 540; }},
        {"appearance", QStringLiteral("Dark"),
            [](const AppSettings &s) { return s.appearance() == AppSettings::Appearance::system; }},
        {"appearance", QStringLiteral("light"),
            [](const AppSettings &s) { return s.appearance() == AppSettings::Appearance::light; }},
        {"appearance", true, [](const AppSettings &s) { return s.appearance() == AppSettings::Appearance::system; }},
        {"dashboardTiles", strings({"music", "music", "shelf"}),
            [](const AppSettings &s) {
                QStringList raw;
                for (DashTile t : s.dashboardTiles())
                    raw << DashTiles::rawValue(t);
                return raw
                    == QStringList(
                        {"music", "shelf", "today", "launcher", "pomodoro", "dayProgress", "tasks", "notes"});
            }},
        {"dashboardTiles", QJsonArray {QStringLiteral("music"), 2},
            [](const AppSettings &s) { return s.dashboardTiles() == DashTiles::defaultLayout(); }},
        {"visibleToggles", strings({"nope", "alsoNope"}),
            [](const AppSettings &s) { return s.visibleToggles() == QuickToggleNames::defaultVisible(); }},
        // Only names this version does not know (or no list at all): the defaults.
        {"visibleToggles", QStringLiteral("mute"),
            [](const AppSettings &s) { return s.visibleToggles() == QuickToggleNames::defaultVisible(); }},
        // The user switched every toggle off: that stays so.
        {"visibleToggles", QJsonArray {}, [](const AppSettings &s) { return s.visibleToggles().isEmpty(); }},
        {"visibleToggles", strings({"mute", "nope", "darkMode"}),
            [](const AppSettings &s) {
                return s.visibleToggles() == QList<QuickToggle> {QuickToggle::mute, QuickToggle::darkMode};
            }},
    };
    for (const auto &c : cases) {
        MemoryDefaultsStore store(QJsonObject {{QString::fromLatin1(c.key), c.stored}});
        FakeLoginItem login;
        AppSettings s(store, login);
        EXPECT_TRUE(c.check(s)) << c.key << " "
                                << qPrintable(QJsonDocument(QJsonArray {c.stored}).toJson(QJsonDocument::Compact));
        EXPECT_TRUE(store.writes().isEmpty()) << c.key;
    }
}

TEST(AppSettingsLoading, ValuesOutsideTheirControlsLoadAsTheNearestOneItOffers)
{
    struct Case
    {
        const char *key;
        QJsonValue stored;
        QVariant loaded;
    };
    const Case cases[] = {
        {"focusMinutes", 3, 5},
        {"focusMinutes", 500, 120},
        {"focusMinutes", 35, 35}, // off the stepper's step, but a value it shows and steps from
        {"breakMinutes", 0, 1},
        {"longBreakMinutes", -20, 5},
        {"quickTimerMinutes", 181, 180},
        {"customTimerMinutes", 1000, 240},
        {"hoverDelay", 5.0, 0.8},
        {"hoverDelay", -1.0, 0.0},
        {"hoverDelay", 0.13, 0.15}, // the slider moves in 0.05 s
        {"meetingHeadsUpMinutes", 7, 5},
        {"meetingHeadsUpMinutes", 0, 1},
        {"meetingHeadsUpMinutes", 60, 10},
        {"meetingHeadsUpMinutes", 2, 2},
        {"aiBlockTokenBudget", 5e10, QVariant::fromValue(qint64(20'000'000))},
        {"aiBlockTokenBudget", -1, QVariant::fromValue(qint64(0))},
        {"workdayStart", 1430, 1380},
        {"workdayEnd", 0, 60},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        MemoryDefaultsStore store(QJsonObject {{key, c.stored}});
        FakeLoginItem login;
        AppSettings s(store, login);
        EXPECT_EQ(s.value(key), c.loaded) << c.key << " " << c.stored.toDouble();
        EXPECT_TRUE(store.writes().isEmpty()) << c.key;
    }
    // An assignment from elsewhere lands inside too, and that is what is stored.
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    s.setFocusMinutes(3);
    s.setHoverDelay(2.5);
    EXPECT_EQ(s.focusMinutes(), 5);
    EXPECT_EQ(store.value(QStringLiteral("focusMinutes")).toInt(), 5);
    EXPECT_DOUBLE_EQ(s.hoverDelay(), 0.8);
}

TEST(AppSettingsWriting, AnEmptyToggleChoiceSurvivesTheNextStart)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    {
        AppSettings s(store, login);
        s.setVisibleToggles({});
    }
    EXPECT_EQ(store.value(QStringLiteral("visibleToggles")).toArray(), QJsonArray {});
    AppSettings next(store, login);
    EXPECT_TRUE(next.visibleToggles().isEmpty());
}

TEST(AppSettingsWriting, EveryAssignmentWritesEvenUnchanged)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    s.setFocusMinutes(25);
    s.setFocusMinutes(25);
    EXPECT_EQ(store.writeCount(QStringLiteral("focusMinutes")), 2);
    s.setWorkdayStartMinutes(600);
    EXPECT_EQ(store.value(QStringLiteral("workdayStart")).toInt(), 600);
    EXPECT_FALSE(store.contains(QStringLiteral("workdayStartMinutes")));
    s.setAppearance(AppSettings::Appearance::dark);
    EXPECT_EQ(store.value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
}

TEST(AppSettingsWriting, SevenTilesNormaliseToEight)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    QList<DashTile> seven = DashTiles::all().mid(7, 7);
    s.setDashboardTiles(seven);
    EXPECT_EQ(s.dashboardTiles().size(), 8);
    EXPECT_EQ(s.dashboardTiles().mid(0, 7), seven);
    EXPECT_EQ(store.value(QStringLiteral("dashboardTiles")).toArray().size(), 8);
}

TEST(AppSettingsWriting, RefusedSetEnabledWritesNothing)
{
    MemoryDefaultsStore store(
        QJsonObject {{QStringLiteral("enabledTabs"), strings({"dashboard"})}, {QStringLiteral("introduced.game"), true},
            {QStringLiteral("introduced.menuBar"), true}, {QStringLiteral("introduced.devServers"), true}});
    FakeLoginItem login;
    AppSettings s(store, login);
    store.clearWrites();
    s.setEnabled(Tab::dashboard, false);
    EXPECT_TRUE(store.writes().isEmpty());
    // Only the forced four are on; switch off all but one, then the last must stay.
    s.setEnabled(Tab::calc, false);
    s.setEnabled(Tab::aiUsage, false);
    s.setEnabled(Tab::support, false);
    EXPECT_EQ(s.enabledTabs().size(), 1);
    store.clearWrites();
    s.setEnabled(Tab::dashboard, false);
    EXPECT_TRUE(store.writes().isEmpty());
    // Switching on a tool that is already on still writes.
    s.setEnabled(Tab::dashboard, true);
    EXPECT_EQ(store.writeCount(QStringLiteral("enabledTabs")), 1);
}

TEST(AppSettingsWriting, OnlyGeometryAndAppearanceSettingsAnnounceAndOnEveryAssignment)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    AnnounceRecorder heard(s);
    s.setSimulateNotch(true); // unchanged value still announces
    s.setHideInFullScreen(false);
    s.setAppearance(AppSettings::Appearance::system);
    s.setHoverDelay(0.3);
    s.setGlassPanel(true);
    s.setFocusMinutes(30);
    s.setDashboardTiles({});
    s.setEnabled(Tab::game, false);
    EXPECT_EQ(heard.names, QStringList({geometry, geometry, appearance}));
}

TEST(AppSettingsWriting, ScreenshotSettingAsksTheWatcherAfterTheAssignmentReturns)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    AnnounceRecorder heard(s);
    s.setAddScreenshotsToShelf(true);
    s.setAddScreenshotsToShelf(true);
    EXPECT_TRUE(heard.names.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.names, QStringList({screenshots, screenshots}));
}

TEST(AppSettingsLaunchAtLogin, ReadsTheRealStateAndPublishesItWhenTheChangeFails)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    login.setState(false);
    AppSettings s(store, login);
    EXPECT_FALSE(s.launchAtLogin());
    s.setLaunchAtLogin(true);
    EXPECT_TRUE(s.launchAtLogin());
    EXPECT_TRUE(login.isEnabled());

    login.failWith = QStringLiteral("permission denied");
    QSignalSpy changed(&s, &AppSettings::launchAtLoginChanged);
    testing::internal::CaptureStderr();
    s.setLaunchAtLogin(false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Launch at login change failed: permission denied"), std::string::npos) << err;
    EXPECT_TRUE(s.launchAtLogin()); // the real state, not the wish
    EXPECT_EQ(login.calls, 2); // not tried again
    EXPECT_EQ(changed.count(), 2); // the wish, then the real state
    EXPECT_TRUE(store.writes().isEmpty());
}

namespace {

// A value of the setting's type that differs from its default and survives a reload.
QVariant otherThanDefault(const AppSettings::Setting &row)
{
    const QVariant &d = row.fallback;
    // A number with limits takes one of the values its control offers.
    if (const AppSettings::Limits *l = AppSettings::limits(row.key)) {
        const double v = l->choices.isEmpty()
            ? (d.toDouble() == l->maximum ? l->minimum : l->maximum)
            : (d.toDouble() == l->choices.last() ? l->choices.first() : l->choices.last());
        QVariant out(v);
        EXPECT_TRUE(out.convert(row.type)) << row.name;
        return out;
    }
    if (row.type == QMetaType::fromType<bool>())
        return !d.toBool();
    if (row.type == QMetaType::fromType<double>())
        return d.toDouble() + 0.5;
    if (row.type == QMetaType::fromType<int>())
        return d.toInt() + 7;
    if (row.type == QMetaType::fromType<qint64>())
        return QVariant::fromValue(d.value<qint64>() + 5000000000LL);
    if (row.type == QMetaType::fromType<QString>())
        return d.toString() + QStringLiteral("~");
    if (row.type == QMetaType::fromType<AppSettings::Appearance>())
        return QVariant::fromValue(AppSettings::Appearance::dark);
    if (row.type == QMetaType::fromType<AppSettings::SettingsTab>())
        return QVariant::fromValue(AppSettings::SettingsTab::toggles);
    if (row.type == QMetaType::fromType<QList<DashTile>>()) {
        QList<DashTile> tiles = d.value<QList<DashTile>>();
        std::reverse(tiles.begin(), tiles.end());
        return QVariant::fromValue(tiles);
    }
    if (row.type == QMetaType::fromType<QList<QuickToggle>>())
        return QVariant::fromValue(QList<QuickToggle> {QuickToggle::mute, QuickToggle::darkMode});
    if (row.type == QMetaType::fromType<QSet<Tab>>()) // the forced and introduced tools, plus today
        return QVariant::fromValue(QSet<Tab> {Tab::dashboard, Tab::support, Tab::aiUsage, Tab::calc, Tab::game,
            Tab::menuBar, Tab::devServers, Tab::today});
    ADD_FAILURE() << "no sample value for " << row.name << " of type " << row.type.name();
    return {};
}

} // namespace

TEST(AppSettingsTable, KeysAreUniqueAndEachNamesAPropertyWithItsOwnChangeSignal)
{
    QSet<QString> keys;
    for (const AppSettings::Setting &row : AppSettings::settings()) {
        EXPECT_FALSE(keys.contains(row.key)) << qPrintable(row.key);
        keys.insert(row.key);
        const QMetaProperty p
            = AppSettings::staticMetaObject.property(AppSettings::staticMetaObject.indexOfProperty(row.name));
        ASSERT_TRUE(p.isValid()) << row.name;
        EXPECT_EQ(p.metaType(), row.type) << row.name;
        EXPECT_EQ(p.notifySignal().name(), QByteArray(row.name) + "Changed");
        EXPECT_EQ(AppSettings::setting(row.key), &row);
    }
    EXPECT_EQ(AppSettings::setting(QStringLiteral("workdayStartMinutes")), nullptr);
}

TEST(AppSettingsTable, EveryStoredSettingRoundTripsAndTheOthersDoNotTouchTheStore)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    QHash<QString, QVariant> assigned;
    {
        AppSettings s(store, login);
        for (const AppSettings::Setting &row : AppSettings::settings()) {
            const QVariant other = otherThanDefault(row);
            EXPECT_EQ(s.value(row.key), row.fallback) << qPrintable(row.key);
            store.clearWrites();
            ASSERT_TRUE(s.setValue(row.key, other)) << qPrintable(row.key);
            EXPECT_EQ(s.value(row.key), other) << qPrintable(row.key);
            const bool stored = row.kept == AppSettings::Kept::defaults;
            EXPECT_EQ(store.writes().size(), stored ? 1 : 0) << qPrintable(row.key);
            EXPECT_EQ(store.writeCount(row.key), stored ? 1 : 0) << qPrintable(row.key);
            assigned.insert(row.key, other);
        }
    }
    EXPECT_TRUE(login.isEnabled());
    AppSettings next(store, login);
    for (const AppSettings::Setting &row : AppSettings::settings()) {
        const QVariant expected = row.kept == AppSettings::Kept::runOnly ? row.fallback : assigned.value(row.key);
        EXPECT_EQ(next.value(row.key), expected) << qPrintable(row.key);
    }
}

TEST(AppSettingsTable, StoredValuesOfNoSettingsTypeLoadTheDefaultAndWriteNothing)
{
    // None of these is a bool, a number, a known raw string or an array of strings (a free
    // text setting takes any string).
    const QList<QJsonValue> wrong = {
        QJsonObject {{QStringLiteral("x"), 1}}, QStringLiteral("yes"), QJsonArray {1, 2}, QJsonValue(QJsonValue::Null)};
    for (const QJsonValue &stored : wrong) {
        QJsonObject object;
        for (const AppSettings::Setting &row : AppSettings::settings())
            object.insert(row.key, stored);
        MemoryDefaultsStore store(object);
        FakeLoginItem login;
        AppSettings s(store, login);
        for (const AppSettings::Setting &row : AppSettings::settings()) {
            const bool anyStringWillDo = row.type == QMetaType::fromType<QString>() && stored.isString();
            if (row.kept == AppSettings::Kept::defaults && !anyStringWillDo) {
                EXPECT_EQ(s.value(row.key), row.fallback) << qPrintable(
                    row.key) << " " << qPrintable(QJsonDocument(QJsonArray {stored}).toJson(QJsonDocument::Compact));
            }
        }
        EXPECT_TRUE(store.writes().isEmpty());
    }
}

TEST(AppSettingsTable, ChangeSignalsFireOnceAndOnlyOnARealChange)
{
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    QSignalSpy any(&s, &AppSettings::settingChanged);
    for (const AppSettings::Setting &row : AppSettings::settings()) {
        const QMetaProperty p
            = AppSettings::staticMetaObject.property(AppSettings::staticMetaObject.indexOfProperty(row.name));
        QSignalSpy own(&s, p.notifySignal());
        any.clear();
        const QVariant other = otherThanDefault(row);
        s.setValue(row.key, row.fallback); // unchanged
        EXPECT_EQ(own.count(), 0) << qPrintable(row.key);
        s.setValue(row.key, other);
        s.setValue(row.key, other); // unchanged again
        EXPECT_EQ(own.count(), 1) << qPrintable(row.key);
        ASSERT_EQ(any.count(), 1) << qPrintable(row.key);
        EXPECT_EQ(any.at(0).at(0).toString(), row.key);
        // Back to the default is another real change.
        ASSERT_TRUE(p.write(&s, row.fallback)) << qPrintable(row.key);
        EXPECT_EQ(own.count(), 2) << qPrintable(row.key);
        EXPECT_EQ(any.count(), 2) << qPrintable(row.key);
    }
}

TEST(AppSettingsTable, EachAssignmentAnnouncesWhatItsSettingShapesEvenUnchanged)
{
    const QHash<QString, QString> posts = {
        {QStringLiteral("simulateNotch"), geometry},
        {QStringLiteral("hideInFullScreen"), geometry},
        {QStringLiteral("appearance"), appearance},
        {QStringLiteral("addScreenshotsToShelf"), screenshots},
    };
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings s(store, login);
    for (const AppSettings::Setting &row : AppSettings::settings()) {
        AnnounceRecorder heard(s);
        s.setValue(row.key, s.value(row.key));
        s.setValue(row.key, otherThanDefault(row));
        QCoreApplication::processEvents();
        const QStringList expected
            = posts.contains(row.key) ? QStringList {posts[row.key], posts[row.key]} : QStringList {};
        EXPECT_EQ(heard.names, expected) << qPrintable(row.key);
    }
}

TEST(AppSettingsTable, GenericAssignmentTakesOnlyTheSettingsTypeOrALosslessNumber)
{
    struct Case
    {
        const char *key;
        QVariant value;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"noSuchSetting", true, false},
        {"simulateNotch", QStringLiteral("false"), false},
        {"simulateNotch", 0, false},
        {"hoverDelay", 0, true},
        {"hoverDelay", QStringLiteral("0.5"), false},
        {"focusMinutes", 30.0, true},
        {"focusMinutes", 30.5, false},
        {"focusMinutes", QVariant::fromValue(qint64(1) << 40), false},
        {"aiBlockTokenBudget", 120000, true},
        {"appearance", QStringLiteral("dark"), false},
        {"dashboardTiles", QVariant::fromValue(QList<QuickToggle> {QuickToggle::mute}), false},
    };
    for (const Case &c : cases) {
        MemoryDefaultsStore store;
        FakeLoginItem login;
        AppSettings s(store, login);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(s.setValue(key, c.value), c.taken) << c.key << " " << c.value.typeName();
        EXPECT_EQ(store.writes().size(), c.taken ? 1 : 0) << c.key;
        if (c.taken) {
            EXPECT_EQ(s.value(key).toDouble(), c.value.toDouble()) << c.key;
        }
    }
}
