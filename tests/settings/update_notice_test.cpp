/*
 * Runs the update check against a real HTTP server on the loopback address, with the clock, stored
 * defaults, alerts and desktop opener replaced by ones the tests control. A test sets what
 * FeedServer will send, starts a check and waits for it to end, then reads the offer, the alerts,
 * the flash, the opened links and the log. Two kinds of time are at work: the schedule and the
 * flash follow the manual clock, while requests and their deadlines run in real time and need the
 * event loop. The stored defaults outlive a notice, so building a second one in the same test
 * stands for a later run of the app.
 */
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/net/qt_http_client.h"
#include "settings/update_notice.h"
#include "support/test_env.h"

#include <QFile>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Items appear in the order given, which matters to the tests with equal builds. Versions are
// inserted without XML escaping, so they must not contain markup characters.
QByteArray feedWith(const QList<std::pair<int, QString>> &builds)
{
    QByteArray items;
    for (const auto &[build, version] : builds)
        items += "<item><title>v</title><sparkle:version>" + QByteArray::number(build)
            + "</sparkle:version><sparkle:shortVersionString>" + version.toUtf8()
            + "</sparkle:shortVersionString></item>";
    // The raw string and the literal after it are joined by the compiler before the first plus, so
    // the addition starts from one literal and a QByteArray.
    return R"(<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">)"
           "<channel>"
        + items + "</channel></rss>";
}

// A loopback HTTP server that answers every request alike and keeps the last request's head.
class FeedServer : public QObject
{
public:
    // hang takes the request and stays silent; trickle keeps sending but never finishes; huge
    // sends more than the reader accepts; answer sends the redirect if there is one, otherwise the
    // status and body.
    enum class Mode { answer, hang, trickle, huge };

    FeedServer()
    {
        // No port is given, so the system picks a free one and url() reads it back. Several
        // servers can thus run side by side, and a destroyed one leaves a port that refuses
        // connections.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
        });
    }
    [[nodiscard]] QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(server.serverPort());
    }

    void serve(QTcpSocket *socket)
    {
        // A request can arrive in pieces. They are gathered per socket until the blank line that
        // ends the head; answering earlier could send two replies to one request.
        pending[socket] += socket->readAll();
        if (!pending[socket].contains("\r\n\r\n"))
            return;
        // Counted once the head is complete and before the mode is looked at, so a request that
        // gets no answer counts too.
        ++hits;
        lastHead = pending.take(socket);
        switch (mode) {
        case Mode::hang:
            return;
        case Mode::trickle: {
            // Promises 100,000 bytes and then sends one every 20 ms, which would take over half an
            // hour. Data keeps arriving, so only a deadline on the whole reply can end the check,
            // not one on silence.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n<rss>");
            auto *drip = new QTimer(socket);
            // The timer belongs to the socket, so the dripping stops when the socket is destroyed.
            connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            drip->start(20);
            return;
        }
        case Mode::huge: {
            // No length given: the body just keeps coming, well past the limit.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\n\r\n<rss>");
            // 40 chunks of 64 KiB make 2.5 MiB, against the limit of 1 MiB that the failure text
            // names.
            const QByteArray chunk(64 * 1024, ' ');
            for (int i = 0; i < 40; ++i)
                socket->write(chunk);
            // Closes only after the bytes already queued are written, so calling it right after
            // write does not cut the reply short.
            socket->disconnectFromHost();
            return;
        }
        case Mode::answer:
            // A redirect goes before status and body, which are ignored as long as location is
            // set.
            if (!location.isEmpty()) {
                socket->write("HTTP/1.1 302 Found\r\nLocation: " + location
                    + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            socket->write("HTTP/1.1 " + QByteArray::number(status)
                + " X\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
            return;
        }
    }

    QTcpServer server;
    // Bytes of heads still incomplete, by socket; an entry is taken out when its head is whole.
    QHash<QTcpSocket *, QByteArray> pending;
    Mode mode = Mode::answer;
    int status = 200;
    QByteArray body;
    QByteArray location; // answers every request with a redirect there
    QByteArray lastHead;
    int hits = 0;
};

struct RecordedAlert
{
    QString title;
    QString text;
};

// Keeps both kinds of alert in one list, so a test can check their number and order together. An
// update alert is answered inside the call if answer is set; otherwise done is never called, like
// a dialog left open.
class RecordingAlerts final : public UpdateAlerts
{
public:
    void showUpdate(const QString &title, const QString &text, std::function<void(Answer)> done) override
    {
        shown.append({title, text});
        if (answer)
            done(*answer);
    }
    void showMessage(const QString &title, const QString &text) override { shown.append({title, text}); }

    QList<RecordedAlert> shown;
    std::optional<Answer> answer;
};

class UpdateNoticeTest : public ::testing::Test
{
protected:
    // A proxy set on the machine could catch the loopback requests, so the whole process goes
    // without one.
    static void SetUpTestSuite() { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); }

    void SetUp() override
    {
        // Each test starts with no override, an empty log directory and a feed offering build 5,
        // one above the running build 4.
        feedOverride.reset();
        logPath = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
        DebugLog::configureForTesting(logPath);
        server.body = feedWith({{5, "1.5"}});
        makeNotice(server.url());
    }
    void TearDown() override
    {
        // The notice goes first, while the log and the override its callback reads are still in
        // place.
        notice.reset();
        DebugLog::configureForTesting(std::nullopt);
        feedOverride.reset();
    }

    // What the environment would put in place of the configured feed.
    std::optional<QString> feedOverride;

    // Replaces the notice but keeps the defaults, clock and opener: dismissed and flashed builds
    // survive, while the offer held in memory is lost. The new notice is constructed before the
    // old one is destroyed.
    void makeNotice(const QString &configuredFeed, int timeoutMs = 20000)
    {
        // The override is a callback that reads the fixture's field when called, so a test may
        // change the field after the notice is built.
        notice = std::make_unique<UpdateNotice>(UpdateNotice::Services {
            .clock = clock,
            .defaults = defaults,
            .activities = activities,
            .opener = opener,
            .network = network,
            .configuredFeed = configuredFeed,
            .feedOverride = [this] { return feedOverride; },
            .currentBuild = 4,
            .versionString = QStringLiteral("1.4 (4)"),
            .timeoutMs = timeoutMs,
        });
        notice->setAlerts(&alerts);
    }

    // Runs one check to its end.
    void checkAndWait(bool userInitiated)
    {
        notice->check(userInitiated);
        // A check must count as running as soon as check() returns. A failed ASSERT leaves only
        // this helper, and the calling test goes on.
        ASSERT_TRUE(notice->isChecking());
        // The 30 s are longer than the notice's default deadline of 20 s, so a stuck request ends
        // as a failed check before this wait gives up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->isChecking(); }, 30000));
    }

    QStringList alertTitles() const
    {
        QStringList titles;
        for (const auto &a : alerts.shown)
            titles.append(a.title);
        return titles;
    }

    // Flushes first, so that lines not yet written are in the file; a log that cannot be opened
    // reads as empty.
    QString log()
    {
        DebugLog::flush();
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    std::optional<LiveActivity> flashed() const { return activities.entry(LiveActivityCenter::Source::flash); }

    FeedServer server;
    ManualClock clock;
    MemoryDefaultsStore defaults;
    // Shares the manual clock with the notice, so advancing it also ends a flash.
    LiveActivityCenter activities {clock};
    FakeDesktopOpener opener;
    QtHttpClient network;
    RecordingAlerts alerts;
    QString logPath;
    // Declared after the services it is given, so it is destroyed before them even without
    // TearDown.
    std::unique_ptr<UpdateNotice> notice;
};

TEST_F(UpdateNoticeTest, OffersANewerBuildAndSaysSoToTheUser)
{
    // Must be set before the check, as the recorder answers while the alert is being shown.
    alerts.answer = UpdateAlerts::Answer::download;
    checkAndWait(true);

    EXPECT_EQ(notice->available(), (UpdateOffer {"1.5", 5}));
    // Exact equality works because the manual clock stands still during the request.
    EXPECT_EQ(notice->lastCheck(), clock.now());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].title, QStringLiteral("Velmora 1.5 is out"));
    EXPECT_TRUE(alerts.shown[0].text.startsWith(QStringLiteral("You have 1.4 (4). Download the new version")));
    EXPECT_EQ(opener.lines(), QStringList {QStringLiteral("openUrl https://velmora.app/download")});
    EXPECT_EQ(flashed(), LiveActivity(Activity::Update {QStringLiteral("1.5")}));
    EXPECT_EQ(defaults.intValue(UpdateNotice::flashedBuildKey, 0), 5);
    EXPECT_TRUE(log().contains(QStringLiteral("update notice: 1.5 (5) is out, this is 4")));

    // The request: no cache, the app's agent.
    EXPECT_TRUE(server.lastHead.startsWith("GET /appcast.xml HTTP/1.1\r\n"));
    EXPECT_TRUE(server.lastHead.contains("\r\nUser-Agent: Velmora/1.4 (4)\r\n")) << server.lastHead.constData();
}

TEST_F(UpdateNoticeTest, UpToDateWhenNothingNewerIsInTheFeed)
{
    // Equal builds: the first in the feed is the newest, and it is not newer than the running one.
    server.body = feedWith({{4, "1.4"}, {3, "1.3"}, {4, "1.4b"}});
    checkAndWait(false);
    EXPECT_EQ(notice->available(), std::nullopt);
    EXPECT_TRUE(alerts.shown.isEmpty()) << "an automatic check stays quiet";

    // The same feed again, now asked for by the user: the result is the same, but it is spoken.
    checkAndWait(true);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("You're up to date")});
    EXPECT_EQ(alerts.shown[0].text, QStringLiteral("Velmora 1.4 (4) is the latest version."));
    EXPECT_EQ(flashed(), std::nullopt);
}

TEST_F(UpdateNoticeTest, EqualNewestBuildsOfferTheFirst)
{
    // Two items with build 6: the later one must not replace the first, so the comparison between
    // builds has to be strict.
    server.body = feedWith({{6, "first"}, {6, "second"}});
    checkAndWait(false);
    EXPECT_EQ(notice->available(), (UpdateOffer {"first", 6}));
}

TEST_F(UpdateNoticeTest, DismissedBuildIsOfferedAgainOnlyWhenAskedOrNewer)
{
    checkAndWait(false);
    // Dismissing does two things: it withdraws the offer at once and stores build 5, which later
    // automatic checks compare against.
    notice->dismiss();
    EXPECT_EQ(notice->available(), std::nullopt);
    EXPECT_EQ(defaults.intValue(UpdateNotice::dismissedBuildKey, 0), 5);

    checkAndWait(false);
    EXPECT_EQ(notice->available(), std::nullopt) << "the dismissed build is not offered by itself";

    alerts.answer = UpdateAlerts::Answer::later;
    checkAndWait(true);
    EXPECT_EQ(notice->available(), (UpdateOffer {"1.5", 5})) << "but the user asked";
    EXPECT_TRUE(opener.lines().isEmpty()) << "Later opens nothing";

    server.body = feedWith({{6, "1.6"}});
    makeNotice(server.url()); // a later run
    // Build 6 is above the stored 5, so even an automatic check offers it.
    checkAndWait(false);
    EXPECT_EQ(notice->available(), (UpdateOffer {"1.6", 6}));
}

TEST_F(UpdateNoticeTest, FlashesEachBuildOnceAcrossRuns)
{
    checkAndWait(false);
    ASSERT_TRUE(flashed());
    clock.advanceSeconds(7);
    EXPECT_EQ(flashed(), std::nullopt) << "the flash lasts 6 s";

    // Neither a user's check nor a new notice may flash build 5 again; the one expectation below
    // covers both.
    checkAndWait(true);
    makeNotice(server.url());
    checkAndWait(false);
    EXPECT_EQ(flashed(), std::nullopt) << "the stored flashed build holds over a restart";

    // A dismissed newer build still flashes once.
    defaults.setValue(UpdateNotice::dismissedBuildKey, 7);
    server.body = feedWith({{7, "1.7"}});
    // Build 7 is stored as dismissed but the last flashed one is 5. The two are kept apart, so the
    // same check flashes and yet offers nothing.
    checkAndWait(false);
    EXPECT_EQ(notice->available(), std::nullopt);
    EXPECT_EQ(flashed(), LiveActivity(Activity::Update {QStringLiteral("1.7")}));
}

TEST_F(UpdateNoticeTest, WhatsNewOpensTheChangelog)
{
    alerts.answer = UpdateAlerts::Answer::whatsNew;
    checkAndWait(true);
    EXPECT_EQ(opener.lines(), QStringList {QStringLiteral("openUrl https://velmora.app/changelog")});
}

// A failed check is no answer: what was offered stays, and only a user check says so.
TEST_F(UpdateNoticeTest, FailuresKeepTheOfferAndTellTheUser)
{
    // Each case breaks the server through arrange only after a good check has made an offer, since
    // the point is that the offer survives.
    struct Case
    {
        const char *name;
        std::function<void(FeedServer &)> arrange;
        QString reason;
        int timeoutMs = 10000; // short only where the deadline is what fails: a slow machine may need
                               // longer than that to send a whole MiB
    };
    const QList<Case> cases = {
        {"http500", [](FeedServer &s) { s.status = 500; }, QStringLiteral("The server answered HTTP 500.")},
        {"html", [](FeedServer &s) { s.body = "<!DOCTYPE html><html><body>Oops</body></html>"; },
            QStringLiteral("The reply is not an update feed.")},
        {"truncated",
            [](FeedServer &s) {
                // The feed ends in the 16 characters of the two closing tags; without the last 10
                // it stops at "</chan". The item for build 9 is complete, yet a feed that does not
                // parse to its end must offer nothing.
                s.body = feedWith({{9, "1.9"}}).chopped(10);
            },
            QStringLiteral("The reply is not an update feed.")},
        {"huge", [](FeedServer &s) { s.mode = FeedServer::Mode::huge; },
            QStringLiteral("The reply is larger than 1 MiB.")},
        {"trickle", [](FeedServer &s) { s.mode = FeedServer::Mode::trickle; },
            QStringLiteral("No reply within 0.6 seconds."), 600},
        {"hang", [](FeedServer &s) { s.mode = FeedServer::Mode::hang; }, QStringLiteral("No reply within 0.6 seconds."),
            600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the case before did to the server; without this a status of 500 or a silent
        // mode would spoil the good check.
        server.mode = FeedServer::Mode::answer;
        server.status = 200;
        server.body = feedWith({{5, "1.5"}});
        makeNotice(server.url(), c.timeoutMs);
        checkAndWait(false);
        ASSERT_EQ(notice->available(), (UpdateOffer {"1.5", 5}));
        // Drops the failure alert of the previous case, so the expectations below see this case's
        // alone.
        alerts.shown.clear();

        c.arrange(server);
        // The first check after the break is automatic and must stay silent; the second, by the
        // user, fails in the same way and is the one that shows an alert.
        checkAndWait(false);
        EXPECT_TRUE(alerts.shown.isEmpty()) << "an automatic check stays quiet";
        checkAndWait(true);
        EXPECT_EQ(notice->available(), (UpdateOffer {"1.5", 5}));
        EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Couldn't check for updates")});
        EXPECT_EQ(alerts.shown.value(0).text, c.reason);
        // The log has the same reason without its capital and full stop: "The server answered HTTP
        // 500." is looked for as "the server answered HTTP 500".
        EXPECT_TRUE(log().contains(
            QStringLiteral("update notice: check failed ") + c.reason.left(1).toLower() + c.reason.mid(1).chopped(1)));
    }
}

// The feed may move, but only to https; a hop that fails is reported as what it is.
TEST_F(UpdateNoticeTest, RedirectsAreFollowedOnlyToHttpsAndTheirFailuresNamed)
{
    // The server lives only inside the lambda, so its port is closed by the time it is used and a
    // connection there is refused.
    const quint16 closedPort = [] {
        FeedServer gone;
        return gone.server.serverPort();
    }();
    FeedServer other;
    // Build 9 is newer than the running one, so a redirect followed by mistake would end in an
    // offer and not in the failure expected.
    other.body = feedWith({{9, "1.9"}});
    struct Case
    {
        const char *name;
        QByteArray location;
        QString reason;
    };
    const Case cases[] = {
        {"plain http", other.url().toUtf8(), QStringLiteral("The feed moved to an address that is not https (http).")},
        {"unreachable https", "https://127.0.0.1:" + QByteArray::number(closedPort) + "/appcast.xml",
            QStringLiteral("Connection refused.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.shown.clear();
        server.location = c.location;
        checkAndWait(true);
        EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Couldn't check for updates")});
        EXPECT_EQ(alerts.shown.value(0).text, c.reason);
        // lastFailure carries no full stop, so one is added; both sides are lowered because the
        // alert's text starts with a capital.
        EXPECT_EQ(notice->lastFailure().toLower() + u'.', c.reason.toLower());
    }
    // The hit count shows that the target was refused before any request, not after its reply had
    // been read.
    EXPECT_EQ(other.hits, 0) << "the http address was never asked";

    // A check that works clears the failure.
    server.location.clear();
    checkAndWait(false);
    EXPECT_EQ(notice->lastFailure(), QString());
    EXPECT_EQ(notice->available(), (UpdateOffer {"1.5", 5}));
}

TEST_F(UpdateNoticeTest, ServerDownIsAFailure)
{
    // The address is read while the server listens, and the server is gone when the lambda
    // returns.
    const QString url = [] {
        FeedServer gone;
        return gone.url();
    }();
    makeNotice(url);
    checkAndWait(true);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Couldn't check for updates")});
    EXPECT_TRUE(log().contains(QStringLiteral("update notice: check failed Connection refused")));
}

TEST_F(UpdateNoticeTest, OneRequestAtATimeAndAUserCheckJoinsTheRunningOne)
{
    // The server never answers, so the check stays open for its 800 ms, which leaves room for the
    // other two calls to arrive while it runs.
    server.mode = FeedServer::Mode::hang;
    makeNotice(server.url(), 800);
    notice->check(false);
    // Waits until the request has reached the server, so that the calls below surely meet a check
    // in progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hits == 1; }, 5000));
    notice->check(true);
    // An automatic check that joins last must not take away the alert the user's check has asked
    // for.
    notice->check(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->isChecking(); }, 5000));
    EXPECT_EQ(server.hits, 1);
    EXPECT_EQ(alertTitles(), QStringList {QStringLiteral("Couldn't check for updates")})
        << "the joined user check makes the reply speak, once";
}

TEST_F(UpdateNoticeTest, WithoutAFeedAddressNothingHappens)
{
    // An empty, a malformed and a relative address: none gives a usable URL, so check() returns
    // without starting, leaves lastCheck unset and shows no alert even though the user asked.
    for (const QString &feed : {QString(), QStringLiteral("not a url at all%%"), QStringLiteral("relative/path")}) {
        makeNotice(feed);
        notice->check(true);
        EXPECT_FALSE(notice->isChecking()) << feed.toStdString();
        EXPECT_FALSE(notice->lastCheck());
    }
    EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(UpdateNoticeTest, EnvironmentFeedReplacesTheConfiguredOne)
{
    makeNotice(QStringLiteral("http://127.0.0.1:1/never"));
    // Set after the notice was built and still used, so the override is read on each call and not
    // stored at construction.
    feedOverride = server.url();
    EXPECT_EQ(notice->feedUrl(), QUrl(server.url()));
    feedOverride = QStringLiteral("%%bad");
    EXPECT_EQ(notice->feedUrl(), std::nullopt) << "a bad override does not fall back";
}

TEST_F(UpdateNoticeTest, ScheduleFirstCheckThenEverySixHours)
{
    struct Case
    {
        bool feedFromEnvironment;
        qint64 firstMs;
    };
    // The first check comes 20 s after start with the configured feed, but after 1 s when the feed
    // comes from the environment.
    for (const Case c : {Case {false, 20000}, Case {true, 1000}}) {
        SCOPED_TRACE(c.firstMs);
        // Each case has its own server, so its hit count starts from zero.
        FeedServer feed;
        feed.body = feedWith({{5, "1.5"}});
        if (c.feedFromEnvironment)
            feedOverride = feed.url();
        else
            feedOverride.reset();
        makeNotice(feed.url());
        notice->start();
        // Stops one millisecond short and then takes the last one, which pins the moment exactly.
        clock.advance(c.firstMs - 1);
        EXPECT_FALSE(notice->isChecking());
        clock.advance(1);
        EXPECT_TRUE(notice->isChecking());
        // The manual clock stands still here while the reply arrives in real time. The check has
        // to end before the next one falls due, since a check that is still running would be
        // joined and the server would see no new request.
        ASSERT_TRUE(QTest::qWaitFor([&] { return feed.hits == 1 && !notice->isChecking(); }, 5000));

        // Brings the time since start to repeatMs - 1, as firstMs has already passed. With six
        // hours, or 21,600,000 ms, and a first check at 20,000, this advances 21,579,999.
        clock.advance(UpdateNotice::repeatMs - c.firstMs - 1);
        EXPECT_FALSE(notice->isChecking());
        clock.advance(1);
        EXPECT_TRUE(notice->isChecking()) << "six hours after start, not after the first check";
        ASSERT_TRUE(QTest::qWaitFor([&] { return feed.hits == 2 && !notice->isChecking(); }, 5000));
        // One full period after the second check brings the third, so the timer repeats and does
        // not fire just once.
        clock.advance(UpdateNotice::repeatMs);
        ASSERT_TRUE(QTest::qWaitFor([&] { return feed.hits == 3 && !notice->isChecking(); }, 5000));
    }
}

} // namespace
