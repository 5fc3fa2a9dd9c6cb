// The desktop notifier against python-dbusmock's notification server on a private session bus.
// Run under dbus-run-session (see CMakeLists.txt).
#include "platform/dbus/session_bus.h"
#include "platform/notifier/freedesktop_notifier.h"
#include "platform/paths/app_paths.h"
#include "support/mock_notification_server.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

using testenv::MockServer;
using Call = testenv::MockServer::Call;

// Shared by the mock's tests and the in-process server: the notifier finds a server by this
// well-known bus name, so one server at a time can own it on the session bus.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

using testenv::waitUntil;

// A notification server in this process, on its own connection, that can leave the question
// of its capabilities or a notification unanswered, or answer either with an error or a value of
// another type. Messages arrive on the connection's thread.
class SlowServer final : public QDBusVirtualObject
{
public:
    // How a call is met: no reply at all, so the caller runs into its own timeout; a proper value;
    // a D-Bus error; or a successful reply whose value has another type than the caller expects.
    enum class Answer { never, right, error, wrongType };

    // A named connection is separate from QDBusConnection::sessionBus(), which the notifier uses,
    // so calls between the two really cross the bus although both ends live in this process.
    SlowServer()
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slow-server")))
    {
        // The object goes up before the name is claimed, so whoever sees the name already finds
        // something at the path. If either step fails, ok() is false and the test stops at its
        // first assertion.
        m_ok = m_connection.registerVirtualObject(kPath, this) && m_connection.registerService(kService);
    }
    // Tests build several of these in a row, so the bus name must be free again for the next one.
    // The connection name must go too, since connectToBus hands back an existing connection when
    // the name is still in use.
    ~SlowServer() override
    {
        m_connection.unregisterService(kService);
        m_connection.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("slow-server"));
    }
    [[nodiscard]] bool ok() const { return m_ok; }
    // Affects questions that arrive from now on. One that was left unanswered earlier stays
    // unanswered.
    void startAnswering() { m_capabilities = Answer::right; }
    void setCapabilities(Answer a) { m_capabilities = a; }
    void setNotify(Answer a) { m_notify = a; }
    [[nodiscard]] int capabilityQuestions() const { return m_questions; }
    // Returns a copy made under the lock, because the connection's thread may append while the
    // test thread is polling. There is one entry per Notify call, in order of arrival, and an
    // empty entry means no actions were sent.
    [[nodiscard]] QList<QStringList> notifiedActions() const
    {
        std::lock_guard lock(m_mutex);
        return m_actions;
    }

    QString introspect(const QString &) const override { return {}; }
    // Returning true tells QtDBus that the message is dealt with, even when no reply was sent,
    // which is what makes a silent server possible. Returning false has QtDBus answer with an
    // error by itself.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("GetCapabilities")) {
            // Counted before the answer is chosen, so questions that get no reply or an error
            // count as well.
            ++m_questions;
            // The wrong value is a number where the caller expects a list of strings.
            answer(message, connection, m_capabilities,
                QVariant(QStringList {QStringLiteral("actions"), QStringLiteral("body")}), QVariant(uint(7)));
            return true;
        }
        if (message.member() == QLatin1String("Notify")) {
            {
                // Argument 5 of Notify is the flat list of actions. It is recorded before the
                // reply goes out, so a test that has seen the notifier accept a post can rely on
                // the entry being there.
                std::lock_guard lock(m_mutex);
                m_actions << message.arguments().value(5).toStringList();
            }
            // Ids start at 1, as 0 means "no notification" in Notify. The counter advances
            // whatever the answer is, even if the id never reaches the caller. The wrong value is
            // text in place of the id.
            answer(message, connection, m_notify, QVariant::fromValue(uint(++m_ids)), QStringLiteral("shown"));
            return true;
        }
        return false;
    }

private:
    static void answer(const QDBusMessage &message, const QDBusConnection &connection, Answer how,
        const QVariant &right, const QVariant &wrong)
    {
        switch (how) {
        case Answer::never:
            return;
        case Answer::right:
            connection.send(message.createReply(right));
            return;
        case Answer::error:
            connection.send(message.createErrorReply(QStringLiteral("org.example.Error"), QStringLiteral("refused")));
            return;
        case Answer::wrongType:
            connection.send(message.createReply(wrong));
            return;
        }
    }

    // Declared first because the constructor's initializer opens it before the body registers
    // anything on it.
    QDBusConnection m_connection;
    bool m_ok = false;
    // Atomic because the test thread sets these while the connection's thread reads them. By
    // default the capabilities question is ignored and notifications are answered properly.
    std::atomic<Answer> m_capabilities {Answer::never};
    std::atomic<Answer> m_notify {Answer::right};
    std::atomic<int> m_questions {0};
    std::atomic<uint> m_ids {0};
    // Guards m_actions, and is mutable so that the const getter can lock it.
    mutable std::mutex m_mutex;
    QList<QStringList> m_actions;
};

// Unpacks argument 5 of a recorded Notify call: keys and labels alternate, so two buttons plus the
// default action make six strings.
QStringList actionsOf(const Call &notify)
{
    return testenv::dbusmockStrings(notify.at(5));
}

// Each call gives a request of the same kind, "pomodoro.work-done", so two of them in a row
// exercise replacement. The body is the part a test can vary.
UserNotificationRequest workDone(const QString &body = QStringLiteral("1 session done today."))
{
    return {QStringLiteral("pomodoro.work-done"), QStringLiteral("Work session done"), body,
        {{QStringLiteral("pomodoro.start-break"), QStringLiteral("Start break")},
            {QStringLiteral("pomodoro.keep-working"), QStringLiteral("Keep working")}},
        {}};
}

} // namespace

TEST(FreedesktopNotifier, PostsWithActionsAndReplacesItsOwnKind)
{
    MockServer server(QStringLiteral("actions body"));
    ASSERT_TRUE(server.ok());
    // Declared before the notifier in each test, so it is destroyed after it.
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier notifier {session};
    bool available = false;
    bool answered = false;
    // The answer comes asynchronously and is written to locals by reference, so the test has to
    // wait for it before reading them.
    notifier.checkAvailability([&](bool a, const QString &) {
        available = a;
        answered = true;
    });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_TRUE(available);
    EXPECT_TRUE(notifier.capabilities().contains(QStringLiteral("actions")));

    notifier.post(workDone());
    // A second one while the first is still on its way replaces it once its id is known.
    notifier.post(workDone(QStringLiteral("2 sessions done today.")));
    ASSERT_TRUE(waitUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 2; }));
    const QList<Call> calls = server.calls(QStringLiteral("Notify"));
    EXPECT_EQ(calls[0].at(0).toString(), QStringLiteral("Velmora"));
    // Argument 1 is the id to replace. The first post has nothing to replace and sends 0; the
    // second sends 1, the id the server gave the first, which shows that it waited for that reply.
    EXPECT_EQ(calls[0].at(1).toUInt(), 0u);
    EXPECT_EQ(calls[1].at(1).toUInt(), 1u) << "replaces the first notification of its kind";
    EXPECT_EQ(calls[1].at(4).toString(), QStringLiteral("2 sessions done today."));
    // The pair "default" and "Open" is put in front by the notifier; workDone() doesn't ask for
    // it. It is what a click on the notification itself invokes.
    EXPECT_EQ(actionsOf(calls[0]),
        (QStringList {QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("pomodoro.start-break"),
            QStringLiteral("Start break"), QStringLiteral("pomodoro.keep-working"), QStringLiteral("Keep working")}));
}

TEST(FreedesktopNotifier, RoutesOnlyActionsOnItsOwnNotifications)
{
    MockServer server(QStringLiteral("actions body"));
    ASSERT_TRUE(server.ok());
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier notifier {session};
    // Arguments of the signal as checked below: 0 is the kind, 1 the action key and 2 the
    // request's userInfo.
    QSignalSpy responses(&notifier, &UserNotifier::responded);
    UserNotificationRequest recap {QStringLiteral("wrapped.lastWeek"), QStringLiteral("Your week"), QString(), {}, {}};
    recap.userInfo.insert(QStringLiteral("wrapped"), QStringLiteral("lastWeek"));
    notifier.post(workDone());
    notifier.post(recap);
    ASSERT_TRUE(waitUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 2; }));
    // Two recorded calls prove that the server got the posts, not that the replies with their ids
    // have been taken in. This lets pending replies through before signals refer to those ids.
    QCoreApplication::processEvents();

    // The server knows numbers, not kinds: work-done was posted first and has id 1, the recap has
    // id 2. The notifier has to map the id back to the kind.
    server.emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
        {QVariant::fromValue(uint(1)), QStringLiteral("pomodoro.start-break")});
    ASSERT_TRUE(waitUntil([&] { return responses.size() == 1; }));
    EXPECT_EQ(responses[0][0].toString(), QStringLiteral("pomodoro.work-done"));
    EXPECT_EQ(responses[0][1].toString(), QStringLiteral("pomodoro.start-break"));

    server.emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
        {QVariant::fromValue(uint(2)), QStringLiteral("default")});
    ASSERT_TRUE(waitUntil([&] { return responses.size() == 2; }));
    // userInfo doesn't travel back in the signal, which carries an id and a key, so the notifier
    // must have kept it with the notification.
    EXPECT_EQ(responses[1][2].toMap().value(QStringLiteral("wrapped")).toString(), QStringLiteral("lastWeek"));

    // Another application's notification, and a dismissal, are not responses.
    server.emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
        {QVariant::fromValue(uint(77)), QStringLiteral("default")});
    server.emitSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
        {QVariant::fromValue(uint(1)), QVariant::fromValue(uint(2))});
    // The condition never holds, so this runs for the full time. That something does not happen
    // can only be seen by giving it time to happen.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(responses.size(), 2);

    // Withdrawing the timer's kinds leaves the recap notification alone. The work-done one was
    // dismissed already, so nothing of it is closed either.
    notifier.remove({QStringLiteral("pomodoro.work-done"), QStringLiteral("pomodoro.break-done")});
    waitUntil([] { return false; }, 300);
    EXPECT_TRUE(server.calls(QStringLiteral("CloseNotification")).isEmpty());
}

TEST(FreedesktopNotifier, WithdrawingWhileAPostIsOnItsWayClosesItOnArrival)
{
    MockServer server(QStringLiteral("actions body"));
    ASSERT_TRUE(server.ok());
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier notifier {session};
    notifier.post(workDone());
    notifier.remove({QStringLiteral("pomodoro.work-done")});
    // Either never sent (still learning the capabilities) or closed once its id came back.
    waitUntil([&] { return !server.calls(QStringLiteral("CloseNotification")).isEmpty(); }, 2000);
    const int notifies = static_cast<int>(server.calls(QStringLiteral("Notify")).size());
    const int closes = static_cast<int>(server.calls(QStringLiteral("CloseNotification")).size());
    // Both outcomes balance, 0 and 0 or 1 and 1. What must not happen is a notification that was
    // sent and then stays on screen.
    EXPECT_EQ(notifies, closes);

    // With the capabilities known, the post goes out and the close follows its reply.
    notifier.post(workDone());
    ASSERT_TRUE(waitUntil([&] { return server.calls(QStringLiteral("Notify")).size() == notifies + 1; }));
    // Posted right after the server recorded the first call, so it queues behind a reply that may
    // still be on its way. remove() then has to drop the queued post and close the one already
    // sent. If the first half sent nothing, the totals end at one Notify and one
    // CloseNotification.
    notifier.post(workDone());
    notifier.remove({QStringLiteral("pomodoro.work-done")});
    ASSERT_TRUE(waitUntil([&] { return server.calls(QStringLiteral("CloseNotification")).size() == closes + 1; }));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(server.calls(QStringLiteral("Notify")).size(), notifies + 1) << "the queued replacement was dropped";
}

TEST(FreedesktopNotifier, ASilentServerIsPostedToWithoutButtonsAndAskedAgain)
{
    SlowServer server;
    ASSERT_TRUE(server.ok());
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier notifier {session};
    QSignalSpy failures(&notifier, &UserNotifier::postFailed);
    notifier.post(workDone());
    // The long limit leaves room for the notifier to give up on the capabilities before it sends
    // the notification.
    ASSERT_TRUE(waitUntil([&] { return server.notifiedActions().size() == 1; }, 20000));
    // Not even the default action is sent while the capabilities are unknown.
    EXPECT_TRUE(server.notifiedActions().at(0).isEmpty());
    EXPECT_EQ(server.capabilityQuestions(), 1);

    // Once it answers, the next post asks again and carries the buttons.
    server.startAnswering();
    notifier.post(workDone());
    ASSERT_TRUE(waitUntil([&] { return server.notifiedActions().size() == 2; }, 20000));
    // The earlier silence was not stored as an answer: the second post led to a second question.
    // Had it been stored, the count would stay at 1 and the buttons would be missing.
    EXPECT_EQ(server.capabilityQuestions(), 2);
    EXPECT_EQ(server.notifiedActions().at(1).mid(0, 4),
        (QStringList {QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("pomodoro.start-break"),
            QStringLiteral("Start break")}));

    // A notification without buttons is still opened by a click.
    notifier.post({QStringLiteral("agent.done"), QStringLiteral("Done"), QStringLiteral("Claude finished"), {}, {}});
    ASSERT_TRUE(waitUntil([&] { return server.notifiedActions().size() == 3; }));
    EXPECT_EQ(server.notifiedActions().at(2), (QStringList {QStringLiteral("default"), QStringLiteral("Open")}));
    EXPECT_EQ(failures.size(), 0);
}

// A server whose capabilities cannot be read is still a server: it is posted to, without
// buttons (an answer of another type once made the app never post at all).
TEST(FreedesktopNotifier, AnUnreadableCapabilityAnswerStillPosts)
{
    // Both ways of failing are run with a fresh server and notifier, so nothing learned in the
    // first round carries over to the second.
    for (const auto answer : {SlowServer::Answer::wrongType, SlowServer::Answer::error}) {
        SlowServer server;
        ASSERT_TRUE(server.ok());
        server.setCapabilities(answer);
        SessionBus session {QDBusConnection::sessionBus()};
        FreedesktopNotifier notifier {session};
        QSignalSpy failures(&notifier, &UserNotifier::postFailed);
        QSignalSpy accepted(&notifier, &UserNotifier::accepted);
        // Empty until the callback runs, which keeps "no answer yet" apart from "not available".
        std::optional<bool> available;
        notifier.checkAvailability([&](bool a, const QString &) { available = a; });
        ASSERT_TRUE(waitUntil([&] { return available.has_value(); }, 5000));
        EXPECT_TRUE(*available);
        notifier.post(workDone());
        ASSERT_TRUE(waitUntil([&] { return accepted.size() == 1; }, 5000));
        // One entry that is itself empty: a single notification arrived, without any actions.
        EXPECT_EQ(server.notifiedActions(), (QList<QStringList> {{}}));
        EXPECT_EQ(failures.size(), 0);
    }
}

// A notification the server fails or never answers is reported failed (so the panel can say
// so); one answered with an id of another type was shown.
TEST(FreedesktopNotifier, APostTheServerFailsOrIgnoresIsReported)
{
    // The message is the error text expected with postFailed. It also labels the assertions, and
    // is empty for the case that counts as shown.
    struct Case
    {
        SlowServer::Answer notify;
        bool failed;
        const char *message;
    };
    const Case cases[] = {
        {SlowServer::Answer::error, true, "refused"},
        {SlowServer::Answer::never, true, "the notification server did not answer within 5 s"},
        {SlowServer::Answer::wrongType, false, ""},
    };
    for (const Case &c : cases) {
        SlowServer server;
        ASSERT_TRUE(server.ok());
        // With the capabilities answered at once, the outcome depends on the Notify reply alone.
        server.startAnswering();
        server.setNotify(c.notify);
        SessionBus session {QDBusConnection::sessionBus()};
        FreedesktopNotifier notifier {session};
        QSignalSpy failures(&notifier, &UserNotifier::postFailed);
        QSignalSpy accepted(&notifier, &UserNotifier::accepted);
        notifier.post(workDone());
        // Exactly one of the two signals must come for a post. The limit has to exceed the 5 s the
        // notifier waits for a reply in the silent case.
        ASSERT_TRUE(waitUntil([&] { return failures.size() + accepted.size() == 1; }, 15000)) << c.message;
        ASSERT_EQ(failures.size(), c.failed ? 1 : 0) << c.message;
        if (c.failed) {
            EXPECT_EQ(failures[0][0].toString(), QStringLiteral("pomodoro.work-done"));
            EXPECT_EQ(failures[0][1].toString(), QString::fromLatin1(c.message));
        } else {
            // The reply was a success but its id could not be read, so the post is accepted with
            // id 0.
            EXPECT_EQ(accepted[0][1].toUInt(), 0u);
        }
    }
}

// The server is told which app speaks: its icon, by theme name where the app is installed and
// as the staged file from a build tree, and its desktop entry, by which the server applies the
// user's settings for it.
TEST(FreedesktopNotifier, NamesTheAppsIconAndDesktopEntry)
{
    const QString id = QStringLiteral("com.halvardon.Velmora");
    const QString prefix = testenv::freshDir(QStringLiteral("share"));
    // The hicolor theme's own layout below the prefix, so the same file can be found by theme name
    // or addressed directly by path.
    const QString built = prefix + QStringLiteral("/icons/hicolor/256x256/apps/") + id + QStringLiteral(".png");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(built).absolutePath()));
    QFile png(built);
    // Opening for writing creates the file, and it stays empty: the test needs it to exist at that
    // path, not to be an image.
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.close();
    // The prefix is the same in both cases; what differs is whether it is among the searched data
    // directories. If it is, the bare theme name is enough, otherwise the icon must be given as a
    // file URL.
    const struct
    {
        const char *run;
        QStringList searched;
        QString icon;
    } cases[] = {
        {"installed", {QStringLiteral("/usr/share"), prefix}, id},
        {"from the build tree", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")},
            QStringLiteral("file://") + built},
    };
    for (const auto &c : cases) {
        MockServer server(QStringLiteral("actions body"));
        ASSERT_TRUE(server.ok());
        SessionBus session {QDBusConnection::sessionBus()};
        FreedesktopNotifier notifier {session, {AppPaths::iconForDesktop(id, prefix, c.searched), id}};
        notifier.post(workDone());
        ASSERT_TRUE(waitUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 1; })) << c.run;
        const Call notify = server.calls(QStringLiteral("Notify"))[0];
        EXPECT_EQ(notify.at(2).toString(), c.icon) << c.run;
        // A map nested in a D-Bus message arrives still marshalled as a QDBusArgument, so it must
        // be cast before keys can be looked up.
        const auto hints = qdbus_cast<QVariantMap>(notify.at(6).value<QDBusArgument>());
        EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), id) << c.run;
        EXPECT_TRUE(hints.value(QStringLiteral("suppress-sound")).toBool()) << c.run;
        // Urgency 1 is "normal" in the notification specification, between low (0) and critical
        // (2).
        EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), 1) << c.run;
    }
}

TEST(FreedesktopNotifier, PlainServerGetsNoButtons)
{
    MockServer server {QString()};
    ASSERT_TRUE(server.ok());
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier notifier {session};
    notifier.post(workDone());
    ASSERT_TRUE(waitUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 1; }));
    // The default action is held back as well, not just the two buttons.
    EXPECT_TRUE(actionsOf(server.calls(QStringLiteral("Notify"))[0]).isEmpty());
}

TEST(FreedesktopNotifier, ABodyIsShownAsWrittenWhateverTheServerMakesOfMarkup)
{
    const QString body = QStringLiteral("Standup <b>now</b> & <a href=\"https://example.com\">join</a>");
    // The same body is sent to both servers. It is escaped, quotes included, just where the server
    // lists body-markup, since such a server would otherwise interpret it. A plain server would
    // show the escapes literally, so it gets the text untouched.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("actions body body-markup"),
            QStringLiteral("Standup &lt;b&gt;now&lt;/b&gt; &amp; &lt;a href=&quot;https://example.com&quot;&gt;join"
                           "&lt;/a&gt;")},
        {QStringLiteral("actions body"), body},
    };
    for (const auto &[capabilities, sent] : cases) {
        MockServer server(capabilities);
        ASSERT_TRUE(server.ok());
        SessionBus session {QDBusConnection::sessionBus()};
        FreedesktopNotifier notifier {session};
        bool answered = false;
        notifier.checkAvailability([&](bool, const QString &) { answered = true; });
        // Waiting here makes sure the capabilities have been learned before the body is prepared.
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        notifier.post(workDone(body));
        ASSERT_TRUE(waitUntil([&] { return server.calls(QStringLiteral("Notify")).size() == 1; }));
        EXPECT_EQ(server.calls(QStringLiteral("Notify"))[0].at(4).toString(), sent) << qPrintable(capabilities);
    }
}

TEST(FreedesktopNotifier, NoServerMeansUnavailableAndFailedPosts)
{
    // No server is created, so the test relies on the private bus having none left from another
    // test that still owns the name.
    SessionBus session {QDBusConnection::sessionBus()};
    FreedesktopNotifier notifier {session};
    QSignalSpy failures(&notifier, &UserNotifier::postFailed);
    std::optional<bool> available;
    notifier.checkAvailability([&](bool a, const QString &) { available = a; });
    ASSERT_TRUE(waitUntil([&] { return available.has_value(); }, 30000));
    EXPECT_FALSE(*available);
    notifier.post(workDone());
    // The failure is reported through the signal with the kind of the post, even though the
    // notifier already knew that no server was available.
    ASSERT_TRUE(waitUntil([&] { return failures.size() == 1; }, 30000));
    EXPECT_EQ(failures[0][0].toString(), QStringLiteral("pomodoro.work-done"));
}
