#include "agents/claude_hooks.h"
#include "components/animation.h"
#include "components/buttons.h"
#include "components/notch_theme.h"
#include "components/window_look.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/appearance/fake_color_scheme.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/hotkeys/fake_global_keys.h"
#include "platform/net/qt_http_client.h"
#include "platform/toggles/fake_toggle_backend.h"
#include "settings/app_info.h"
#include "settings/ui/dashboard_page.h"
#include "settings/ui/focus_page.h"
#include "settings/ui/general_page.h"
#include "settings/ui/settings_form.h"
#include "settings/ui/settings_window.h"
#include "settings/ui/shortcuts_page.h"
#include "settings/ui/tools_page.h"
#include "settings/ui/update_alert_presenter.h"
#include "settings/ui/update_pill.h"
#include "settings/update_notice.h"
#include "support/test_env.h"
#include "support/time_locale_variables.h"
#include "support/wait_until.h"
#include "tools/quick_toggles.h"
#include "tools/tool_shortcuts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Answers every request with one feed, so an update note has something to offer.
class OneFeedServer : public QObject
{
public:
    explicit OneFeedServer(QByteArray body)
        : m_body(std::move(body))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_pending[socket] += socket->readAll();
                    if (!m_pending[socket].contains("\r\n\r\n"))
                        return;
                    m_pending.remove(socket);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_body.size())
                        + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                });
        });
    }
    [[nodiscard]] QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QByteArray m_body;
};

const QByteArray kNewerFeed = R"(<?xml version="1.0"?><rss xmlns:sparkle="x"><channel><item><title>v</title>)"
                              R"(<sparkle:version>9999</sparkle:version>)"
                              R"(<sparkle:shortVersionString>9.9</sparkle:shortVersionString></item></channel></rss>)";

class SettingsWindowTest : public ::testing::Test
{
protected:
    // The switch acts on the settings file the test points it at.
    QString claudeFile = testenv::freshDir(QStringLiteral("claude")) + QStringLiteral("/settings.json");
    ClaudeSettingsHooks hooks {{claudeFile, QFileInfo(claudeFile).absolutePath() + QStringLiteral("/events.jsonl")}};
    static void SetUpTestSuite() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    void SetUp() override { Anim::setDisabled(true); }
    void TearDown() override { Anim::setDisabled(false); }

    SettingsServices services(bool canCheck = true)
    {
        return SettingsServices {
            .settings = settings,
            .opener = opener,
            .clock = clock,
            .hooks = hooks,
            .updates = &notice,
            .canCheckForUpdates = canCheck,
            .checkForUpdates = [this] { ++checks; },
            .emailSupport = [this] { ++supportMails; },
            .openWrapped = [this] { ++wrappedOpened; },
            .calendarFolder = [this] { return folder; },
            .chooseCalendarFolder = [this] { folder = QStringLiteral("/home/me/calendars"); },
            .useCalendarServer = [this] { folder.clear(); },
        };
    }

    // Offers build 9999 as "9.9" through a real check against a loopback feed.
    void offerUpdate(const QByteArray &feed = kNewerFeed)
    {
        OneFeedServer server(feed);
        feedOverride = server.url();
        notice.check(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notice.isChecking(); }, 30000));
        ASSERT_TRUE(notice.available().has_value());
        feedOverride.reset();
    }

    template <typename W> static W *child(QWidget *root, const QString &name)
    {
        W *w = root->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << qPrintable(name);
        return w;
    }

    ManualClock clock;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    FakeDesktopOpener opener;
    LiveActivityCenter activities {clock};
    std::optional<QString> feedOverride;
    QtHttpClient network;
    UpdateNotice notice {{.clock = clock,
        .defaults = store,
        .activities = activities,
        .opener = opener,
        .network = network,
        .configuredFeed = QString(),
        .feedOverride = [this] { return feedOverride; },
        .currentBuild = 1,
        .versionString = QStringLiteral("0.1.0 (1)")}};
    QString folder;
    int checks = 0;
    int supportMails = 0;
    int wrappedOpened = 0;
};

// --- The window ------------------------------------------------------------------------------

TEST_F(SettingsWindowTest, BuiltOnceCentredFixedAndKeptWhereTheUserLeftIt)
{
    SettingsWindow owner(services());
    EXPECT_EQ(owner.window(), nullptr);
    owner.show();
    SettingsView *window = owner.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velmora Settings"));
    EXPECT_EQ(window->size(), QSize(640, 560));
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // not resizable
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 4);

    window->move(window->pos() + QPoint(-120, 40));
    const QPoint moved = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());
    owner.show();
    EXPECT_EQ(owner.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), moved);
}

TEST_F(SettingsWindowTest, TabFollowsTheSettingBothWays)
{
    SettingsWindow owner(services());
    owner.show();
    QTabWidget *tabs = owner.window()->tabs();
    EXPECT_EQ(tabs->currentWidget(), owner.window()->page(AppSettings::SettingsTab::general));
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    // Pages keep the declared order: General, Tools, Shortcuts, Dashboard, Toggles, Focus.
    EXPECT_EQ(labels.first(), QStringLiteral("General"));
    EXPECT_EQ(labels.last(), QStringLiteral("Focus"));
    EXPECT_LT(labels.indexOf(QStringLiteral("Tools")), labels.indexOf(QStringLiteral("Dashboard")));

    settings.setSettingsTab(AppSettings::SettingsTab::focus);
    EXPECT_EQ(tabs->currentWidget(), owner.window()->page(AppSettings::SettingsTab::focus));

    tabs->setCurrentWidget(owner.window()->page(AppSettings::SettingsTab::tools));
    EXPECT_EQ(settings.settingsTab(), AppSettings::SettingsTab::tools);
    // A later show keeps the page the user picked.
    owner.window()->close();
    owner.show();
    EXPECT_EQ(tabs->currentWidget(), owner.window()->page(AppSettings::SettingsTab::tools));
}

// With the shortcuts and the toggles the window has all six pages; leaving the Shortcuts page
// while a row records ends the recording, and the app's keys are grabbed again.
TEST_F(SettingsWindowTest, SixPagesAndLeavingTheShortcutsPageEndsARecording)
{
    FakeGlobalKeys keys;
    ToolShortcuts shortcuts {store, keys};
    shortcuts.set(KeyCombo {'k', KeyMask::ctrl | KeyMask::alt, QStringLiteral("Ctrl+Alt+K")}, ShortcutTarget::notch());
    QHash<QuickToggle, ToggleBackend *> backends;
    for (QuickToggle t : QuickToggleNames::all())
        backends.insert(t, new FakeToggleBackend);
    QuickToggles toggles({backends, clock, nullptr, QString()});
    SettingsServices s = services();
    s.shortcuts = [&]() -> ToolShortcuts & { return shortcuts; };
    s.toggles = [&]() -> QuickToggles & { return toggles; };
    settings.setSettingsTab(AppSettings::SettingsTab::shortcuts);
    SettingsWindow owner(s);
    owner.show();
    QTabWidget *tabs = owner.window()->tabs();
    QStringList labels;
    for (int i = 0; i < tabs->count(); ++i)
        labels << tabs->tabText(i);
    EXPECT_EQ(labels, (QStringList {"General", "Tools", "Shortcuts", "Dashboard", "Toggles", "Focus"}));
    auto *page = qobject_cast<ShortcutsSettingsView *>(tabs->currentWidget());
    ASSERT_NE(page, nullptr);

    ShortcutRecorder *recorder = page->row(ShortcutTarget {Tab::calc})->recorder();
    recorder->button()->click();
    ASSERT_TRUE(recorder->isRecording());
    EXPECT_EQ(keys.grabCount(), 0);
    tabs->setCurrentWidget(owner.window()->page(AppSettings::SettingsTab::toggles));
    EXPECT_EQ(settings.settingsTab(), AppSettings::SettingsTab::toggles);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(keys.grabCount(), 1);
}

// Every page opens at one height, so nothing jumps when the tabs are switched: a page's first
// section starts with its header's capitals, or, without a header, with its box's edge at the
// middle of those capitals. General, which packs its sections closer, starts there too.
TEST_F(SettingsWindowTest, EveryPageOpensAtOneHeight)
{
    FakeGlobalKeys keys;
    ToolShortcuts shortcuts {store, keys};
    QHash<QuickToggle, ToggleBackend *> backends;
    for (QuickToggle t : QuickToggleNames::all())
        backends.insert(t, new FakeToggleBackend);
    QuickToggles toggles({backends, clock, nullptr, QString()});
    SettingsServices s = services();
    s.shortcuts = [&]() -> ToolShortcuts & { return shortcuts; };
    s.toggles = [&]() -> QuickToggles & { return toggles; };
    SettingsWindow owner(s);
    owner.show();
    QTabWidget *tabs = owner.window()->tabs();

    // Where the page's first section starts to be seen, in window coordinates.
    const auto opening = [&](AppSettings::SettingsTab tab) -> double {
        auto *page = qobject_cast<QScrollArea *>(owner.window()->page(tab));
        EXPECT_NE(page, nullptr);
        if (!page)
            return -1;
        tabs->setCurrentWidget(page);
        QApplication::processEvents();
        page->widget()->layout()->activate();
        QList<FormSection *> sections = page->widget()->findChildren<FormSection *>(Qt::FindDirectChildrenOnly);
        sections.removeIf([&](FormSection *section) { return !section->isVisibleTo(page); });
        std::sort(sections.begin(), sections.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        EXPECT_FALSE(sections.isEmpty());
        if (sections.isEmpty())
            return -1;
        FormSection *first = sections.first();
        QLabel *header = first->header();
        if (header->isVisibleTo(first)) {
            const QFontMetricsF fm(header->font());
            return header->mapTo(owner.window(), QPoint()).y() + (header->height() - fm.height()) / 2 + fm.ascent()
                - fm.capHeight() / 2;
        }
        auto *box = first->findChild<QWidget *>(QStringLiteral("formBox"));
        EXPECT_NE(box, nullptr);
        return box ? box->mapTo(owner.window(), QPoint()).y() : -1;
    };
    const double tools = opening(AppSettings::SettingsTab::tools);
    for (const auto tab : {AppSettings::SettingsTab::general, AppSettings::SettingsTab::shortcuts,
             AppSettings::SettingsTab::dashboard, AppSettings::SettingsTab::toggles, AppSettings::SettingsTab::focus})
        EXPECT_NEAR(opening(tab), tools, 1.0) << static_cast<int>(tab);
}

TEST(SettingsTabNames, LookupIsExactAndFallsBackToGeneral)
{
    using T = AppSettings::SettingsTab;
    const std::pair<const char *, T> cases[] = {
        {"focus", T::focus},
        {"Focus", T::general},
        {"dashboard", T::dashboard},
        {"shortcuts", T::shortcuts},
        {"toggles", T::toggles},
        {"", T::general},
        {"focus ", T::general},
        {"nonsense", T::general},
    };
    for (const auto &[name, tab] : cases)
        EXPECT_EQ(settingsTabNamed(QString::fromUtf8(name)), tab) << name;
}

// Every bool setting shown as a check box stores the user's change and follows outside changes.
TEST_F(SettingsWindowTest, EveryBoundSwitchWritesAndFollowsItsSetting)
{
    SettingsWindow owner(services());
    owner.show();
    int bound = 0;
    for (const AppSettings::Setting &s : AppSettings::settings()) {
        if (s.type != QMetaType::fromType<bool>())
            continue;
        for (QCheckBox *box : owner.window()->findChildren<QCheckBox *>(s.key)) {
            ++bound;
            const bool before = settings.value(s.key).toBool();
            EXPECT_EQ(box->isChecked(), before) << qPrintable(s.key);
            box->click();
            EXPECT_EQ(settings.value(s.key).toBool(), !before) << qPrintable(s.key);
            settings.setValue(s.key, before);
            EXPECT_EQ(box->isChecked(), before) << qPrintable(s.key);
        }
    }
    // Appearance, notch, login, focus, heads-up, shelf and Wrapped switches.
    EXPECT_EQ(bound, 13);
}

// --- Steppers --------------------------------------------------------------------------------

TEST_F(SettingsWindowTest, SteppersStopAtTheirBoundsAndLabelTheValue)
{
    FocusSettingsView page(settings, hooks, {});
    struct Case
    {
        const char *key;
        qint64 minimum;
        qint64 maximum;
        qint64 step;
        const char *labelAtMinimum;
        const char *labelAtMaximum;
    };
    const Case cases[] = {
        {"focusMinutes", 5, 120, 5, "Work: 5 min", "Work: 120 min"},
        {"breakMinutes", 1, 60, 1, "Short break: 1 min", "Short break: 60 min"},
        {"longBreakMinutes", 5, 60, 5, "Long break: 5 min", "Long break: 60 min"},
        {"quickTimerMinutes", 1, 180, 1, "Quick timer: 1 min", "Quick timer: 180 min"},
        {"customTimerMinutes", 1, 240, 1, "Custom: 1 min", "Custom: 240 min"},
        {"aiBlockTokenBudget", 0, 20000000, 250000, "5-hour window budget: auto",
            "5-hour window budget: 20000k tokens"},
        {"workdayStart", 0, 1380, 30, "Starts: 00:00", "Starts: 23:00"},
        {"workdayEnd", 60, 1440, 30, "Ends: 01:00", "Ends: 24:00"},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        Stepper *s = child<Stepper>(&page, key);
        ASSERT_NE(s, nullptr);
        settings.setValue(key, QVariant::fromValue(c.minimum));
        EXPECT_EQ(s->label()->text(), QString::fromUtf8(c.labelAtMinimum)) << c.key;
        EXPECT_FALSE(s->downButton()->isEnabled()) << c.key;
        s->stepDown();
        EXPECT_EQ(settings.value(key).toLongLong(), c.minimum) << c.key;
        s->upButton()->click();
        EXPECT_EQ(settings.value(key).toLongLong(), c.minimum + c.step) << c.key;
        settings.setValue(key, QVariant::fromValue(c.maximum));
        EXPECT_EQ(s->label()->text(), QString::fromUtf8(c.labelAtMaximum)) << c.key;
        EXPECT_FALSE(s->upButton()->isEnabled()) << c.key;
        s->stepUp();
        EXPECT_EQ(settings.value(key).toLongLong(), c.maximum) << c.key;
    }
    // The workday is not kept in order: a start after the end stays as set.
    settings.setWorkdayEndMinutes(60);
    child<Stepper>(&page, QStringLiteral("workdayStart"))->setValue(1380);
    EXPECT_EQ(settings.workdayStartMinutes(), 1380);
    EXPECT_EQ(settings.workdayEndMinutes(), 60);
}

TEST(FocusPageTexts, BudgetAndClockTexts)
{
    EXPECT_EQ(FocusSettingsView::budgetText(0), QStringLiteral("5-hour window budget: auto"));
    EXPECT_EQ(FocusSettingsView::budgetText(250000), QStringLiteral("5-hour window budget: 250k tokens"));
    EXPECT_EQ(FocusSettingsView::budgetText(1999999), QStringLiteral("5-hour window budget: 1999k tokens"));
    EXPECT_EQ(FocusSettingsView::clockText(540), QStringLiteral("09:00"));
    EXPECT_EQ(FocusSettingsView::clockText(1080), QStringLiteral("18:00"));
    EXPECT_EQ(FocusSettingsView::clockText(1440), QStringLiteral("24:00"));
    EXPECT_EQ(FocusSettingsView::clockText(0), QStringLiteral("00:00"));
}

TEST_F(SettingsWindowTest, HeadsUpMinutesDisabledWithTheHeadsUpAndKeepsItsChoice)
{
    FocusSettingsView page(settings, hooks, [this] { ++wrappedOpened; });
    auto *minutes = child<QComboBox>(&page, QStringLiteral("meetingHeadsUpMinutes"));
    QStringList items;
    for (int i = 0; i < minutes->count(); ++i)
        items << minutes->itemText(i);
    EXPECT_EQ(items, (QStringList {"1 min before", "2 min before", "5 min before", "10 min before"}));
    EXPECT_EQ(minutes->currentText(), QStringLiteral("5 min before"));
    minutes->setCurrentIndex(3);
    emit minutes->activated(3);
    EXPECT_EQ(settings.meetingHeadsUpMinutes(), 10);
    settings.setMeetingHeadsUp(false);
    EXPECT_FALSE(minutes->isEnabled());
    settings.setMeetingHeadsUp(true);
    EXPECT_TRUE(minutes->isEnabled());
    EXPECT_EQ(minutes->currentText(), QStringLiteral("10 min before"));

    // Open Wrapped works whatever the reminders say.
    settings.setWrappedReminders(false);
    child<QPushButton>(&page, QStringLiteral("openWrapped"))->click();
    EXPECT_EQ(wrappedOpened, 1);
}

TEST_F(SettingsWindowTest, ValuesStoredOutsideTheControlsShowWhatTheAppUses)
{
    MemoryDefaultsStore odd(QJsonObject {{QStringLiteral("focusMinutes"), 3}, {QStringLiteral("hoverDelay"), 5},
        {QStringLiteral("meetingHeadsUpMinutes"), 7}, {QStringLiteral("workdayEnd"), 2000}});
    AppSettings loaded {odd, login};
    SettingsServices withOdd {.settings = loaded,
        .opener = opener,
        .clock = clock,
        .hooks = hooks,
        .checkForUpdates = {},
        .emailSupport = {},
        .openWrapped = {},
        .calendarFolder = {},
        .chooseCalendarFolder = {},
        .useCalendarServer = {}};
    FocusSettingsView focus(loaded, hooks, {});
    GeneralSettingsView general(withOdd);
    EXPECT_EQ(child<Stepper>(&focus, QStringLiteral("focusMinutes"))->label()->text(), QStringLiteral("Work: 5 min"));
    EXPECT_EQ(loaded.focusMinutes(), 5);
    EXPECT_FALSE(child<Stepper>(&focus, QStringLiteral("focusMinutes"))->downButton()->isEnabled());
    EXPECT_EQ(child<Stepper>(&focus, QStringLiteral("workdayEnd"))->label()->text(), QStringLiteral("Ends: 24:00"));
    EXPECT_EQ(child<QComboBox>(&focus, QStringLiteral("meetingHeadsUpMinutes"))->currentText(),
        QStringLiteral("5 min before"));
    EXPECT_EQ(loaded.meetingHeadsUpMinutes(), 5);
    auto *slider = child<QSlider>(&general, QStringLiteral("hoverDelay"));
    EXPECT_EQ(child<QLabel>(&general, QStringLiteral("hoverDelayLabel"))->text(), QStringLiteral("Hover delay: 0.80s"));
    EXPECT_EQ(slider->value(), slider->maximum());
    EXPECT_DOUBLE_EQ(loaded.hoverDelay(), 0.8);
}

// --- General ---------------------------------------------------------------------------------

TEST_F(SettingsWindowTest, GlassThemeShowsOnlyWithTheGlassPanel)
{
    GeneralSettingsView page(services());
    page.resize(640, 500);
    page.show();
    QWidget *picker = child<QWidget>(&page, QStringLiteral("glassTheme"));
    EXPECT_FALSE(picker->isVisible());
    settings.setAppearance(AppSettings::Appearance::light);
    settings.setGlassPanel(true);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(child<QPushButton>(picker, QStringLiteral("light"))->isChecked());
    child<QPushButton>(picker, QStringLiteral("dark"))->click();
    EXPECT_EQ(settings.appearance(), AppSettings::Appearance::dark);
    // Switching the glass off hides the picker and leaves the appearance as it was.
    settings.setGlassPanel(false);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(settings.appearance(), AppSettings::Appearance::dark);
}

TEST_F(SettingsWindowTest, HoverDelayMovesInTwentiethsAndShowsTwoDecimals)
{
    GeneralSettingsView page(services());
    auto *label = child<QLabel>(&page, QStringLiteral("hoverDelayLabel"));
    auto *slider = child<QSlider>(&page, QStringLiteral("hoverDelay"));
    EXPECT_EQ(label->text(), QStringLiteral("Hover delay: 0.20s"));
    slider->setValue(slider->maximum());
    EXPECT_DOUBLE_EQ(settings.hoverDelay(), 0.8);
    EXPECT_EQ(label->text(), QStringLiteral("Hover delay: 0.80s"));
    slider->setValue(0);
    EXPECT_EQ(label->text(), QStringLiteral("Hover delay: 0.00s"));
    slider->setValue(7);
    EXPECT_DOUBLE_EQ(settings.hoverDelay(), 0.35);
    settings.setHoverDelay(0.5);
    EXPECT_EQ(slider->value(), 10);
}

TEST_F(SettingsWindowTest, FailedLoginItemShowsWhyUntilAChangeSucceeds)
{
    GeneralSettingsView page(services());
    page.show();
    auto *box = child<QCheckBox>(&page, QStringLiteral("launchAtLogin"));
    auto *error = child<QLabel>(&page, QStringLiteral("launchAtLoginError"));
    EXPECT_FALSE(error->isVisible());
    login.failWith = QStringLiteral("Can't write ~/.config/autostart: Permission denied");
    box->click();
    EXPECT_FALSE(box->isChecked()); // back to the real state
    EXPECT_FALSE(settings.launchAtLogin());
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), login.failWith);
    login.failWith.clear();
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(error->isVisible());
}

TEST_F(SettingsWindowTest, UpdateRowAppearsWithAnOfferAndCheckNowFollowsTheBuild)
{
    {
        GeneralSettingsView page(services());
        page.show();
        EXPECT_FALSE(child<QWidget>(&page, QStringLiteral("updateRow"))->isVisible());
        EXPECT_FALSE(child<QLabel>(&page, QStringLiteral("lastCheck"))->isVisible());
        auto *automatic = child<QCheckBox>(&page, QStringLiteral("automaticUpdates"));
        EXPECT_FALSE(automatic->isChecked());
        EXPECT_FALSE(automatic->isEnabled());
        offerUpdate();
        EXPECT_TRUE(child<QWidget>(&page, QStringLiteral("updateRow"))->isVisible());
        EXPECT_EQ(child<QLabel>(&page, QStringLiteral("updateText"))->text(), QStringLiteral("9.9 is out"));
        EXPECT_TRUE(child<QLabel>(&page, QStringLiteral("lastCheck"))->text().startsWith("Last checked "));
        auto *checkNow = child<QPushButton>(&page, QStringLiteral("checkNow"));
        EXPECT_TRUE(checkNow->isEnabled());
        checkNow->click();
        EXPECT_EQ(checks, 1);
        child<QPushButton>(&page, QStringLiteral("supportMail"))->click();
        EXPECT_EQ(supportMails, 1);
        EXPECT_EQ(
            child<QPushButton>(&page, QStringLiteral("supportMail"))->text(), QStringLiteral("support@velmora.app"));
    }
    GeneralSettingsView packaged(services(false));
    EXPECT_FALSE(child<QPushButton>(&packaged, QStringLiteral("checkNow"))->isEnabled());
}

// A feed whose build 9999 has the version text given, escaped as the XML needs it.
QByteArray feedOffering(const QString &version)
{
    return R"(<?xml version="1.0"?><rss xmlns:sparkle="x"><channel><item><title>v</title>)"
           R"(<sparkle:version>9999</sparkle:version><sparkle:shortVersionString>)"
        + version.toHtmlEscaped().toUtf8() + "</sparkle:shortVersionString></item></channel></rss>";
}

// Pixels in a link's blue: markup rendered as a link shows them, plain text in the label's own
// colour does not.
int bluePixels(QWidget *w)
{
    const QImage image = w->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() > c.red() + 60 && c.blue() > c.green() + 60;
        }
    return count;
}

const QString kMarkupVersion = QStringLiteral("<a href=\"x.io\"><b>GO</b></a>");

// How wide the drawn text is: the span of pixels that differ from the label's corner.
int inkWidth(QWidget *w)
{
    const QImage image = w->grab().toImage();
    const QColor ground = image.pixelColor(0, 0);
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != ground) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : int((right - left + 1) / w->devicePixelRatioF());
}

// In the fixed window the General page's first three sections are seen without scrolling, the
// version and its button included, also with every optional row shown: the glass theme picker and
// an update on offer. Only the access section below them may need the scroll bar.
TEST_F(SettingsWindowTest, GeneralPagesThreeSectionsFitTheWindowWithoutScrolling)
{
    settings.setValue(QStringLiteral("glassPanel"), true);
    SettingsWindow owner(services());
    owner.show();
    offerUpdate();
    GeneralSettingsView *page = owner.window()->generalPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(owner.window()->size(), QSize(640, 560));
    QApplication::processEvents();
    ASSERT_TRUE(child<QWidget>(page, QStringLiteral("updateRow"))->isVisible());
    ASSERT_TRUE(child<QWidget>(page, QStringLiteral("glassTheme"))->isVisible());
    EXPECT_EQ(page->verticalScrollBar()->value(), 0);

    const QList<FormSection *> sections = page->widget()->findChildren<FormSection *>();
    ASSERT_GE(sections.size(), 4);
    const QRect seen = page->viewport()->rect();
    for (int i = 0; i < 3; ++i) {
        FormSection *section = sections[i];
        const QRect at(section->mapTo(page->viewport(), QPoint()), section->size());
        EXPECT_TRUE(seen.contains(at)) << section->header()->text().toStdString() << " at " << at.top() << ".."
                                       << at.bottom() << ", the page shows 0.." << seen.bottom();
    }
    EXPECT_EQ(sections[2]->header()->text(), QStringLiteral("General"));
    QWidget *checkNow = child<QWidget>(page, QStringLiteral("checkNow"));
    EXPECT_TRUE(seen.contains(QRect(checkNow->mapTo(page->viewport(), QPoint()), checkNow->size())));
    // Drawn: the button is on the window's picture, not below its edge.
    const QImage shot = owner.window()->grab().toImage();
    const QPoint inWindow = checkNow->mapTo(owner.window(), checkNow->rect().center());
    EXPECT_TRUE(shot.rect().contains(inWindow));
}

TEST_F(SettingsWindowTest, AVersionFromTheFeedShowsAsWrittenAndLongOnesAreCut)
{
    GeneralSettingsView page(services());
    page.resize(640, 560);
    page.show();
    offerUpdate(feedOffering(kMarkupVersion));
    auto *text = child<QLabel>(&page, QStringLiteral("updateText"));
    const QString shown = kMarkupVersion + QStringLiteral(" is out");
    EXPECT_EQ(text->text(), shown);
    // Laid out as the literal text, with no live link and nothing in a link's colour.
    EXPECT_GE(text->sizeHint().width(), text->fontMetrics().horizontalAdvance(shown));
    EXPECT_EQ(bluePixels(text), 0);
    // The markup's own characters are drawn: a link would have drawn only "GO is out".
    EXPECT_GE(inkWidth(text), text->fontMetrics().horizontalAdvance(shown) * 9 / 10);
    EXPECT_FALSE(text->openExternalLinks());

    // A 3,000-character version is cut and the page keeps to the window's width.
    offerUpdate(feedOffering(QString(3000, u'9')));
    EXPECT_EQ(text->text(), QString(39, u'9') + QChar(0x2026) + QStringLiteral(" is out"));
    QApplication::processEvents();
    EXPECT_LE(page.widget()->minimumSizeHint().width(), 640);
    EXPECT_LE(text->mapTo(&page, QPoint(text->width(), 0)).x(), page.viewport()->width());
}

TEST_F(SettingsWindowTest, UpdateAlertsAreNotModalStayAboveAndShowTheFeedsTextAsWritten)
{
    UpdateAlertPresenter presenter;
    const QString title = QStringLiteral("Velmora ") + kMarkupVersion + QStringLiteral(" is out");
    std::optional<UpdateAlerts::Answer> answer;
    presenter.showUpdate(title, QStringLiteral("You have <i>0.1.0</i>."), [&](UpdateAlerts::Answer a) { answer = a; });
    QMessageBox *box = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            box = b;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the rest of the app stays usable";
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(informative, nullptr);
    for (QLabel *l : {label, informative}) {
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
        EXPECT_FALSE(l->openExternalLinks());
        EXPECT_EQ(bluePixels(l), 0);
    }
    EXPECT_GE(inkWidth(informative),
        informative->fontMetrics().horizontalAdvance(QStringLiteral("You have <i>0.1.0</i>.")) * 9 / 10);
    for (QAbstractButton *b : box->buttons())
        if (b->text() == QStringLiteral("Later"))
            b->click();
    EXPECT_EQ(answer, UpdateAlerts::Answer::later);
}

TEST_F(SettingsWindowTest, LastCheckedAgesAndAFailedCheckSaysSo)
{
    // Under LANG=C.UTF-8: read as US English, one minute in the singular.
    const testenv::TimeLocaleVariables cLocale(nullptr, nullptr, "C.UTF-8");
    GeneralSettingsView page(services());
    page.show();
    auto *line = child<QLabel>(&page, QStringLiteral("lastCheck"));
    offerUpdate();
    EXPECT_EQ(line->text(), QStringLiteral("Last checked now"));
    clock.advanceSeconds(60);
    EXPECT_EQ(line->text(), QStringLiteral("Last checked 1 minute ago"));
    clock.advanceSeconds(60);
    EXPECT_EQ(line->text(), QStringLiteral("Last checked 2 minutes ago"));

    // A check that fails says so, and ages too.
    OneFeedServer broken("<html>down for maintenance</html>");
    feedOverride = broken.url();
    notice.check(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice.isChecking(); }, 30000));
    feedOverride.reset();
    EXPECT_EQ(line->text(), QStringLiteral("Last check failed now: the reply is not an update feed"));
    clock.advanceSeconds(3 * 3600);
    EXPECT_EQ(line->text(), QStringLiteral("Last check failed 3 hours ago: the reply is not an update feed"));
    EXPECT_TRUE(notice.available().has_value()) << "what was offered stays offered";
}

TEST_F(SettingsWindowTest, AccessHelpOpensGeneralScrolledToAccessAndSwitchesTheCalendarSource)
{
    settings.setSettingsTab(AppSettings::SettingsTab::focus);
    SettingsWindow owner(services());
    owner.showAccessHelp(QStringLiteral("Privacy_Calendars"));
    EXPECT_EQ(settings.settingsTab(), AppSettings::SettingsTab::general);
    GeneralSettingsView *general = owner.window()->generalPage();
    ASSERT_NE(general, nullptr);
    QApplication::processEvents();
    // The section's title is inside the visible part of the page.
    FormSection *access = general->accessSection();
    EXPECT_EQ(access->header()->text(), QStringLiteral("Calendar and camera access"));
    const QPoint top = access->mapTo(general->widget(), QPoint(0, 0));
    const int scrolled = general->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    EXPECT_GE(top.y(), scrolled);
    EXPECT_LT(top.y(), scrolled + general->viewport()->height());

    auto *source = child<QLabel>(general, QStringLiteral("calendarSource"));
    auto *useServer = child<QPushButton>(general, QStringLiteral("useCalendarServer"));
    EXPECT_EQ(source->text(), QStringLiteral("Calendars come from the calendar server."));
    EXPECT_FALSE(useServer->isEnabled());
    child<QPushButton>(general, QStringLiteral("chooseCalendarFolder"))->click();
    EXPECT_EQ(source->text(), QStringLiteral("Calendars come from the folder /home/me/calendars."));
    EXPECT_TRUE(useServer->isEnabled());
    useServer->click();
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_FALSE(useServer->isEnabled());
}

// --- Tools -----------------------------------------------------------------------------------

TEST_F(SettingsWindowTest, ToolRowsLockTheDashboardAndTheLastTool)
{
    ToolsSettingsView page(settings);
    page.resize(624, 500);
    page.show();
    QCheckBox *dashboard = page.toggle(Tab::dashboard);
    EXPECT_TRUE(dashboard->isChecked());
    EXPECT_FALSE(dashboard->isEnabled());

    page.toggle(Tab::game)->click();
    EXPECT_FALSE(settings.enabledTabs().contains(Tab::game));
    settings.setEnabledTabs({Tab::dashboard, Tab::notes});
    EXPECT_TRUE(page.toggle(Tab::notes)->isChecked());
    EXPECT_TRUE(page.toggle(Tab::notes)->isEnabled()); // two tools: still switchable
    EXPECT_FALSE(page.toggle(Tab::game)->isChecked());
    page.toggle(Tab::notes)->click();
    EXPECT_EQ(settings.enabledTabs(), QSet<Tab> {Tab::dashboard});
    EXPECT_FALSE(dashboard->isEnabled());

    // Every blurb fits the page's width: it wraps instead of running under the switch.
    QApplication::processEvents();
    for (Tab tab : Tabs::all()) {
        QWidget *row = page.toggle(tab)->parentWidget();
        auto *blurb = row->findChild<QLabel *>(QStringLiteral("blurb"));
        ASSERT_NE(blurb, nullptr);
        const QRect inRow = QRect(blurb->mapTo(row, QPoint(0, 0)), blurb->size());
        EXPECT_LE(inRow.right(), page.toggle(tab)->geometry().left()) << qPrintable(Tabs::rawValue(tab));
        EXPECT_LE(row->mapTo(&page, QPoint(row->width(), 0)).x(), page.viewport()->width() + 1);
    }
}

// --- Claude Code alerts ----------------------------------------------------------------------

TEST_F(SettingsWindowTest, ClaudeAlertsFollowTheFileAndSayWhyTheyFailed)
{
    FocusSettingsView page(settings, hooks, {});
    page.show();
    auto *alerts = page.findChild<QWidget *>(QStringLiteral("claudeAlerts"));
    ASSERT_NE(alerts, nullptr);
    auto *box = alerts->findChild<QCheckBox *>();
    QLabel *failure = nullptr;
    for (QLabel *l : alerts->findChildren<QLabel *>())
        if (l->text().isEmpty())
            failure = l;
    ASSERT_NE(failure, nullptr);

    // No file: switching on creates it with the hook.
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(failure->isVisible());
    EXPECT_TRUE(testenv::readFile(claudeFile).contains(ClaudeHooks::kMarker));
    box->click();
    EXPECT_FALSE(box->isChecked());

    // A file that is not JSON: nothing changes and the red line says why.
    testenv::writeFile(claudeFile, "{ not json");
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(failure->isVisible());
    EXPECT_EQ(failure->text(),
        QStringLiteral("Couldn't read your Claude Code settings: it isn't valid JSON. Nothing was changed."));
    EXPECT_EQ(testenv::readFile(claudeFile), QByteArray("{ not json"));

    // The next attempt that works clears it.
    testenv::writeFile(claudeFile, "{}");
    box->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(failure->isVisible());
}

// --- The window's look ---------------------------------------------------------------------

// The commonest colour of an image: a page's ground.
QColor groundOf(const QImage &img)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            ++counts[img.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

TEST_F(SettingsWindowTest, TheWindowFollowsTheAppearanceInThePanelsTypeAndColours)
{
    FakeColorScheme desktop;
    desktop.set(ColorSchemePreference::Dark);
    SettingsServices followed = services();
    followed.look = {&settings, &desktop};
    SettingsView window(followed);
    window.show();
    QApplication::processEvents();

    const struct
    {
        const char *what;
        AppSettings::Appearance appearance;
        ColorSchemePreference desktop;
        NotchTheme::WindowTone tone;
    } steps[] = {
        {"the desktop prefers dark", AppSettings::Appearance::system, ColorSchemePreference::Dark,
            NotchTheme::WindowTone::dark},
        {"the desktop turns light", AppSettings::Appearance::system, ColorSchemePreference::Light,
            NotchTheme::WindowTone::light},
        {"no preference reads as light", AppSettings::Appearance::system, ColorSchemePreference::NoPreference,
            NotchTheme::WindowTone::light},
        {"the app's own setting wins", AppSettings::Appearance::dark, ColorSchemePreference::Light,
            NotchTheme::WindowTone::dark},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        settings.setAppearance(step.appearance);
        desktop.set(step.desktop);
        QApplication::processEvents();
        const NotchTheme::WindowColors &c = NotchTheme::windowColors(step.tone);
        const QImage shot = window.grab().toImage();
        const auto same = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        EXPECT_TRUE(same(shot.pixelColor(3, shot.height() - 3), c.window)) << "the window's ground";
        EXPECT_TRUE(same(groundOf(shot), c.base)) << "the sections' boxes, most of the page";

        // On the General page: a caption in the secondary text, a title in the text colour, and
        // the tab's symbol drawn in the text colour, all readable on the ground.
        auto *general = window.page(AppSettings::SettingsTab::general);
        QLabel *caption = nullptr;
        for (QLabel *l : general->findChildren<QLabel *>())
            if (l->foregroundRole() == QPalette::PlaceholderText && l->isVisible() && !l->text().isEmpty())
                caption = l;
        ASSERT_TRUE(caption);
        EXPECT_TRUE(same(caption->palette().color(caption->foregroundRole()), c.secondaryText));
        EXPECT_EQ(caption->font().family(), NotchTheme::fontFamily()) << "the panel's type";
        const QPixmap tabIcon = window.tabs()->tabIcon(0).pixmap(16);
        const QImage icon = tabIcon.toImage();
        QColor ink;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qAlpha(icon.pixel(x, y)) > 200)
                    ink = icon.pixelColor(x, y);
        ASSERT_TRUE(ink.isValid());
        EXPECT_GT(std::abs(ink.lightness() - c.window.lightness()), 120) << "the tab's symbol on the ground";
    }
}

// --- Dashboard -------------------------------------------------------------------------------

QStringList storedTiles(const MemoryDefaultsStore &store)
{
    return store.stringList(QStringLiteral("dashboardTiles")).value_or(QStringList());
}

TEST_F(SettingsWindowTest, DashboardPreviewDrawsTwoRowsOfFour)
{
    DashboardSettingsView page(settings);
    page.resize(624, 540);
    page.show();
    DashboardPreview *preview = page.preview();
    QApplication::processEvents();
    const QRectF first = preview->cellRect(0);
    const QRectF fourth = preview->cellRect(3);
    const QRectF fifth = preview->cellRect(4);
    EXPECT_DOUBLE_EQ(first.top(), fourth.top());
    EXPECT_GT(fifth.top(), first.bottom());
    EXPECT_DOUBLE_EQ(fifth.left(), first.left());
    EXPECT_NEAR(fourth.right(), preview->width() - 8, 0.5);
    EXPECT_GE(first.height(), 44);
    // Black behind the cells, a lighter cell, white text in it.
    const QImage image = preview->grab().toImage();
    const QColor gap = image.pixelColor(QPoint(int(first.right()) + 2, int(first.center().y())));
    EXPECT_LT(gap.lightness(), 40);
    bool whiteInCell = false;
    for (int x = int(first.left()); x < int(first.right()) && !whiteInCell; ++x)
        for (int y = int(first.top()); y < int(first.bottom()); ++y)
            if (image.pixelColor(x, y).lightness() > 200)
                whiteInCell = true;
    EXPECT_TRUE(whiteInCell);
}

TEST_F(SettingsWindowTest, DashboardMovesSwapsAndResets)
{
    DashboardSettingsView page(settings);
    page.resize(624, 540);
    page.show();
    EXPECT_FALSE(page.resetButton()->isEnabled());
    QListWidget *list = page.list();
    ASSERT_EQ(list->count(), 8);
    auto rowButton = [list](int row, const char *name) {
        return list->itemWidget(list->item(row))->findChild<QToolButton *>(QString::fromUtf8(name));
    };
    EXPECT_FALSE(rowButton(0, "moveEarlier")->isEnabled());
    EXPECT_TRUE(rowButton(0, "moveLater")->isEnabled());
    EXPECT_FALSE(rowButton(7, "moveLater")->isEnabled());

    // The fourth tile moved later trades places with the fifth.
    rowButton(3, "moveLater")->click();
    ASSERT_TRUE(testenv::eventuallyEq([&] { return settings.dashboardTiles().at(4); }, DashTile::dayProgress));
    EXPECT_EQ(settings.dashboardTiles().at(3), DashTile::tasks);
    EXPECT_TRUE(page.resetButton()->isEnabled());
    EXPECT_EQ(storedTiles(store).at(4), QStringLiteral("dayProgress"));

    // Swap offers the six unused tiles in declaration order.
    QMenu *menu = rowButton(0, "swap")->menu();
    QStringList offered;
    for (QAction *a : menu->actions())
        offered << a->text();
    QStringList expected;
    for (DashTile t : page.unused())
        expected << DashTiles::title(t);
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(offered.size(), 6);
    EXPECT_EQ(offered.first(), DashTiles::title(DashTile::music));
    menu->actions().first()->trigger();
    ASSERT_TRUE(testenv::eventuallyEq([&] { return settings.dashboardTiles().at(0); }, DashTile::music));
    EXPECT_TRUE(page.unused().contains(DashTile::today));

    // A drag moves one tile and shifts the ones between.
    const QList<DashTile> before = settings.dashboardTiles();
    page.moveRow(0, 3);
    const QList<DashTile> after = settings.dashboardTiles();
    EXPECT_EQ(after.at(2), before.at(0));
    EXPECT_EQ(after.at(0), before.at(1));
    EXPECT_EQ(after.at(1), before.at(2));

    // Whatever happened, eight distinct tiles are stored, in the order shown.
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->itemWidget(list->item(i))->objectName();
    EXPECT_EQ(storedTiles(store), shown);
    EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 8);

    page.resetButton()->click();
    EXPECT_EQ(settings.dashboardTiles(), DashTiles::defaultLayout());
    EXPECT_FALSE(page.resetButton()->isEnabled());
}

// A "Swap" menu is a borderless button whose chevron reads as one mark with its title: as tall as
// a letter, beside the title, centred on its capitals (not a small arrow on the baseline).
TEST_F(SettingsWindowTest, TheSwapMenusChevronIsCentredOnItsTitle)
{
    DashboardSettingsView page(settings);
    page.resize(624, 540);
    page.show();
    QApplication::processEvents();
    QListWidget *list = page.list();
    auto *swap = list->itemWidget(list->item(0))->findChild<QToolButton *>(QStringLiteral("swap"));
    ASSERT_TRUE(swap);
    EXPECT_TRUE(swap->autoRaise());
    const QImage img = swap->grab().toImage();
    const QColor ground = img.pixelColor(0, 0);
    // The ink's box in a band of columns.
    const auto inkIn = [&](int from, int to) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = std::max(0, from); x < std::min(img.width(), to); ++x)
                if (std::abs(img.pixelColor(x, y).lightness() - ground.lightness()) > 60)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect first = inkIn(0, img.width());
    ASSERT_FALSE(first.isEmpty());
    // The word from its first ink on; the capital S opens it, as tall as the capitals.
    const QFontMetrics fm = swap->fontMetrics();
    const int wordEnd = first.left() + fm.horizontalAdvance(swap->text());
    const QRect word = inkIn(first.left(), wordEnd);
    const QRect capital = inkIn(first.left(), first.left() + fm.horizontalAdvance(u'S'));
    const QRect chevron = inkIn(wordEnd, img.width());
    ASSERT_FALSE(chevron.isEmpty()) << "no mark after the title";
    EXPECT_GE(chevron.left() - word.right(), 2) << "apart from the word";
    EXPECT_GE(chevron.height(), 4);
    EXPECT_GE(chevron.width(), 6);
    EXPECT_NEAR(chevron.center().y(), capital.center().y(), 1.0)
        << "chevron " << chevron.top() << ".." << chevron.bottom() << ", capital " << capital.top() << ".."
        << capital.bottom();
}

// The ink of a label as drawn in its row: the pixel that stands out most from the row's ground.
QColor inkOf(QWidget *row, QWidget *label)
{
    const QImage img = row->grab().toImage();
    const QColor ground = img.pixelColor(1, 1);
    const QRect area(label->mapTo(row, QPoint()), label->size());
    QColor ink = ground;
    int best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const int d = std::abs(c.lightness() - ground.lightness());
            if (d > best) {
                best = d;
                ink = c;
            }
        }
    return ink;
}

TEST_F(SettingsWindowTest, DashboardRowsKeepTheirPlaceAndTheirSecondaryTextAfterAMove)
{
    // The page is built while another one shows, as when the window opens on General.
    settings.setSettingsTab(AppSettings::SettingsTab::general);
    SettingsView window(services());
    window.show();
    QApplication::processEvents();
    settings.setSettingsTab(AppSettings::SettingsTab::dashboard);
    // The list lays its rows out again after a resize, from zero-delay timers and posted calls:
    // a few turns of the event loop, each after every timer due before it.
    const auto laidOut = [] { ASSERT_TRUE(testenv::passTimerPeriods(1, 5)); };
    laidOut();
    auto *page = qobject_cast<DashboardSettingsView *>(window.page(AppSettings::SettingsTab::dashboard));
    ASSERT_TRUE(page);
    QListWidget *list = page->list();
    auto rowWidget = [list](int row) { return list->itemWidget(list->item(row)); };
    auto button
        = [&](int row, const char *name) { return rowWidget(row)->findChild<QToolButton *>(QString::fromUtf8(name)); };
    const auto placeOf = [&](int row) {
        QToolButton *b = button(row, "moveLater");
        return QRect(b->mapTo(&window, QPoint()), b->size());
    };
    const QRect before = placeOf(0);
    const QRect viewport(list->viewport()->mapTo(&window, QPoint()), list->viewport()->size());
    for (int row = 0; row < list->count(); ++row)
        EXPECT_TRUE(viewport.contains(placeOf(row))) << "row " << row + 1 << "'s button is cut by the list";
    for (int move = 0; move < 3; ++move) {
        button(3, "moveLater")->click();
        laidOut();
        EXPECT_EQ(placeOf(0), before) << "after move " << move + 1;
    }

    // Blurbs and numbers are the secondary text, apart from the titles.
    for (int row : {0, 5}) {
        QWidget *w = rowWidget(row);
        const QColor title = inkOf(w, w->findChild<QLabel *>(QStringLiteral("title")));
        const QColor blurb = inkOf(w, w->findChild<QLabel *>(QStringLiteral("blurb")));
        EXPECT_GT(std::abs(blurb.lightness() - title.lightness()), 40)
            << "blurb " << qPrintable(blurb.name()) << ", title " << qPrintable(title.name());
    }
}

// --- The header's update pill ----------------------------------------------------------------

TEST_F(SettingsWindowTest, UpdatePillOffersTheBuildUntilNotNow)
{
    QWidget header;
    auto *pill = new UpdatePill(notice, opener, &header);
    header.show();
    EXPECT_FALSE(pill->isVisible());
    offerUpdate();
    EXPECT_TRUE(pill->isVisible());
    EXPECT_EQ(pill->chip()->label().text, QStringLiteral("Update to 9.9"));
    EXPECT_EQ(pill->chip()->toolTip(),
        QStringLiteral("Download Velmora 9.9. What's new is on ") + AppInfo::changelogUrl().toString());
    EXPECT_EQ(pill->dismissButton()->toolTip(), QStringLiteral("Not now"));
    pill->chip()->trigger();
    EXPECT_EQ(opener.lines(), QStringList {QStringLiteral("openUrl ") + AppInfo::downloadUrl().toString()});
    pill->dismissButton()->trigger();
    EXPECT_FALSE(pill->isVisible());
    EXPECT_EQ(store.intValue(UpdateNotice::dismissedBuildKey, 0), 9999);
}

} // namespace
