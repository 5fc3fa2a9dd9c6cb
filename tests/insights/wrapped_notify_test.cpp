// Recap reminders through the desktop notifier to python3-dbusmock's notification server on a
// private session bus (run under dbus-run-session), and a tap on one back to the recap window.
#include "core/app_settings.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "insights/ui/wrapped_window.h"
#include "insights/wrapped_model.h"
#include "insights/wrapped_reminders.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clipboard/fake_clipboard.h"
#include "platform/clock/manual_clock.h"
#include "platform/dbus/session_bus.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/notifier/freedesktop_notifier.h"
#include "support/mock_notification_server.h"
#include "support/test_env.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using testenv::MockServer;

// Members build on references to those declared above them, so their order matters, and on
// teardown the reminders and the window go before the clocks, store and notifier they use. The two
// clocks differ on purpose: on Thursday the model opens on this week, so last week can only come
// from the tapped notification.
class WrappedNotifyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so a missing bus shows as this
        // message rather than as timeouts.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
        pomodoro.registerCategories();
        // The period arrives as its raw string. A missing or unknown one becomes nullopt, and the
        // window then shows the period the model already has.
        pomodoro.setWrappedHandler([this](std::optional<QString> period) {
            window.show(period ? WrappedPeriods::fromRawValue(*period) : std::nullopt);
        });
    }
    static WrappedSummary::Sources sources()
    {
        WrappedSummary::Sources s;
        // Every day has figures because an empty period would set its flag without posting
        // anything.
        s.historyDay = [](const QString &) { return std::optional(WrappedSummary::HistoryDay {2, 50, 1, 0}); };
        return s;
    }

    // Monday 2 March 2026, 09:00, a Thursday default for the window's model.
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(9, 0))};
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier notifier {session};
    PomodoroNotifier pomodoro {notifier, settings};
    ManualClock windowClock {QDateTime(QDate(2026, 3, 5), QTime(12, 0))};
    FakeDesktopOpener opener;
    FakeClipboard clipboard;
    WrappedModel model {{windowClock, [] { return sources(); },
        CardFiles::into([] { return testenv::freshDir(QStringLiteral("downloads")); }), opener, clipboard}};
    WrappedWindow window {model, {opener, clipboard}};
    WrappedReminders reminders {{clock, store, notifier, [] { return true; }, [] { return sources(); }}};
};

} // namespace

TEST_F(WrappedNotifyTest, TheRecapIsPostedWithTheDefaultActionAndItsTapOpensTheWindow)
{
    MockServer server(QStringLiteral("actions body"));
    ASSERT_TRUE(server.ok());
    // Connected before the check, so the server's answer can't arrive unseen.
    QSignalSpy accepted(&notifier, &UserNotifier::accepted);
    reminders.check(clock.now());
    ASSERT_TRUE(testenv::waitUntil([&] { return accepted.count() == 1; }, 10000));
    const auto calls = server.calls(QStringLiteral("Notify"));
    // One call only: 2 March is a Monday but not the first of a month, so no monthly recap joins
    // it.
    ASSERT_EQ(calls.size(), 1);
    // app, replaces, icon, summary, body, actions, hints, timeout
    EXPECT_EQ(calls.first().at(3).toString(), QStringLiteral("Your week is wrapped"));
    EXPECT_TRUE(calls.first().at(5).toStringList().contains(QStringLiteral("default")))
        << calls.first().at(5).toStringList().join(QLatin1Char(',')).toStdString();
    // The key holds the Monday on which the recap is due, not the start of the week it covers,
    // which is 23 February.
    EXPECT_TRUE(store.boolValue(QStringLiteral("wrapped.week.2026-03-02"), false));

    ASSERT_EQ(window.window(), nullptr);
    // The server's id has to come back in ActionInvoked, as that is how the tap is matched to this
    // notification.
    const uint id = accepted.first().at(1).toUInt();
    server.emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"), {id, QStringLiteral("default")});
    ASSERT_TRUE(testenv::waitUntil([&] { return window.window() && window.window()->isVisible(); }, 10000));
    EXPECT_TRUE(window.view()->periodButton(WrappedPeriod::lastWeek)->isChecked());
    EXPECT_EQ(model.period(), WrappedPeriod::lastWeek);
}

TEST_F(WrappedNotifyTest, WithoutAServerTheReminderWaitsForTheNextCheck)
{
    QSignalSpy failed(&notifier, &UserNotifier::postFailed);
    // No server owns the notification name yet, so the post fails and the flag must stay unset, or
    // the retry below would find it and stay silent.
    reminders.check(clock.now());
    ASSERT_TRUE(testenv::waitUntil([&] { return failed.count() == 1; }, 10000));
    EXPECT_FALSE(store.contains(QStringLiteral("wrapped.week.2026-03-02")));

    MockServer server(QStringLiteral("actions"));
    ASSERT_TRUE(server.ok());
    reminders.check(clock.now().addSecs(1800));
    // The flag is polled because it is only set once the server's answer has come back through the
    // event loop.
    ASSERT_TRUE(
        testenv::waitUntil([&] { return store.boolValue(QStringLiteral("wrapped.week.2026-03-02"), false); }, 10000));
    EXPECT_EQ(server.calls(QStringLiteral("Notify")).size(), 1);
}
