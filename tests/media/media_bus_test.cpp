// The media controller against real players on a private session bus (run under
// dbus-run-session): mpv with its MPRIS plugin, and a scripted stand-in for what mpv cannot send.
#include "media_fixture.h"

#include "platform/dbus/fake_session_bus.h"
#include "platform/mpris/mpris_player_bus.h"
#include "platform/net/qt_http_client.h"
#include "platform/worker/area_worker.h"
#include "support/child_process.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <csignal>
#include <iostream>

#include <signal.h>

using namespace mediatest;

namespace {

using testenv::waitUntil;

// A one-colour cover lets a test tell from a single pixel which image arrived. PNG is lossless, so
// the colour still compares equal after decoding.
QByteArray png(QColor color, int side = 300)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solid(color, side).save(&buffer, "PNG");
    return bytes;
}

// A quiet 8 kHz mono WAV with title, artist and album in its INFO list.
QByteArray wav(const QByteArray &title, const QByteArray &artist, const QByteArray &album, int seconds = 60)
{
    // RIFF numbers are little-endian whatever the host is, so both helpers convert into a buffer
    // that already has its final size.
    const auto le32 = [](quint32 v) {
        QByteArray b(4, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    const auto le16 = [](quint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian(v, b.data());
        return b;
    };
    // Each INFO text ends in a NUL and is padded to an even length, as RIFF chunks are
    // word-aligned. "Probe One" is 9 bytes and becomes 10 with its NUL; "Probe Artist" is 12,
    // becomes 13 and is padded to 14. An empty album still gives a chunk of 2 bytes.
    const auto sub = [&](const char *id, QByteArray text) {
        text.append('\0');
        if (text.size() % 2)
            text.append('\0');
        return QByteArray(id) + le32(quint32(text.size())) + text;
    };
    const QByteArray info = "INFO" + sub("INAM", title) + sub("IART", artist) + sub("IPRD", album);
    // The size counts the "INFO" tag as well as the chunks behind it. For the first track that is
    // 4 + 18 + 22 + 20 = 64 bytes, each text carrying 8 bytes of id and length.
    const QByteArray list = "LIST" + le32(quint32(info.size())) + info;
    // The 16 bytes say PCM, one channel, 8000 samples a second, 8000 bytes a second, one byte per
    // frame and 8 bits per sample. The byte rate has to agree with the other fields.
    const QByteArray fmt = "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
    // 8-bit PCM is unsigned with its middle at 0x80, so this is silence. One byte per sample makes
    // 60 seconds 480000 bytes, and the duration a player reports follows from that count.
    const QByteArray samples(8000 * seconds, char(0x80));
    const QByteArray data = "data" + le32(quint32(samples.size())) + samples;
    const QByteArray body = "WAVE" + fmt + list + data;
    return "RIFF" + le32(quint32(body.size())) + body;
}

// The controller with the real bus, covers loaded from files, data and the network.
struct LiveRig
{
    // The order of these members matters: each is built from ones above it and destroyed before
    // them, so the controller goes first and the worker last.
    AreaWorker worker {QStringLiteral("test.media")};
    QtHttpClient network;
    UrlArtworkLoader loader {worker, network};
    ArtworkFetcher fetcher {loader};
    SessionBus session {QDBusConnection::sessionBus()};
    MprisPlayerBus bus {session};
    LiveActivityCenter center {Clock::system()};
    MediaController controller {bus, fetcher, center, Clock::system()};

    LiveRig()
    {
        bus.setLog([](const QString &line) { DebugLog::write(line); });
    }

    [[nodiscard]] QString title() const { return controller.track() ? controller.track()->title : QString(); }
    // Without a cover this is an invalid QColor, which equals none of the colours the tests wait
    // for, so the wait lambdas need no null check of their own.
    [[nodiscard]] QColor coverColor() const
    {
        const QImage &a = controller.artwork();
        return a.isNull() ? QColor() : a.pixelColor(a.width() / 2, a.height() / 2);
    }
    // Empty in three cases: no activity at all, an activity of another kind, or a media activity
    // that has no cover yet.
    [[nodiscard]] QByteArray thumb() const
    {
        const auto &c = center.current();
        return c && std::holds_alternative<Activity::Media>(*c) ? std::get<Activity::Media>(*c).artworkThumb
                                                                : QByteArray();
    }
};

TEST(MediaBusTest, FollowsMpvThroughTracksCoversTransportAndExit)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    const QString root = testenv::freshDir(QStringLiteral("music"));
    // Each track has a folder to itself, so a cover.png can belong to that track alone. The third
    // folder has none, which makes the last skip a change from a cover to no cover.
    testenv::writeFile(root + "/a/one.wav", wav("Probe One", "Probe Artist", "Probe Album"));
    testenv::writeFile(root + "/a/cover.png", png(Qt::red));
    testenv::writeFile(root + "/b/two.wav", wav("Probe Two", "Second Artist", "Probe Album"));
    testenv::writeFile(root + "/b/cover.png", png(Qt::blue));
    testenv::writeFile(root + "/c/three.wav", wav("No Art Track", "Nobody", ""));

    testenv::ChildProcess mpv;
    mpv.setProgram(QStringLiteral("/usr/bin/mpv"));
    // The null audio output plays in real time without a sound device, --no-config keeps the
    // user's settings out, and --idle=yes keeps mpv on the bus even when the playlist has run out.
    mpv.setArguments({"--no-config", "--script=/usr/lib/mpv-mpris/mpris.so", "--no-video", "--ao=null", "--no-terminal",
        "--idle=yes", root + "/a/one.wav", root + "/b/two.wav", root + "/c/three.wav"});
    mpv.start();
    ASSERT_TRUE(mpv.waitForStarted(5000));

    LogCapture log;
    LiveRig rig;
    rig.controller.start();
    // Title and cover are awaited together because the cover is loaded separately and may come
    // later than the track.
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Probe One" && rig.coverColor() == QColor(Qt::red); }))
        << rig.title().toStdString();
    EXPECT_EQ(rig.controller.track()->artist, "Probe Artist");
    EXPECT_TRUE(rig.controller.track()->isPlaying);
    EXPECT_NEAR(rig.controller.track()->duration, 60, 1);
    EXPECT_TRUE(waitUntil([&] { return !rig.thumb().isEmpty(); })) << "the notch gets the cover too";

    rig.controller.skip(QStringLiteral("next track"));
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Probe Two" && rig.coverColor() == QColor(Qt::blue); }));

    // The chip on a running mpv: raised when it can be, never started a second time.
    QStringList launched;
    // This lookup finds an entry for whatever id it is given, so a launch would have something to
    // start. An empty list afterwards therefore means that open() chose not to launch.
    rig.controller.setApps({.findDesktopEntry = [](const QStringList &ids) -> std::optional<QString> {
                                return QStringLiteral("/apps/") + ids.value(0) + QStringLiteral(".desktop");
                            },
        .defaultAudioApp = {},
        .launch = [&](const QString &file) { launched << file; }});
    rig.controller.open(rig.controller.preferredSource());
    // Runs what open() may have queued; without this a launch posted to the event loop would go
    // unnoticed by the next check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(launched.isEmpty());

    rig.controller.playPause();
    ASSERT_TRUE(waitUntil([&] { return rig.controller.track() && !rig.controller.track()->isPlaying; }));
    rig.controller.playPause();
    ASSERT_TRUE(waitUntil([&] { return rig.controller.track() && rig.controller.track()->isPlaying; }));

    rig.controller.seek(30);
    EXPECT_DOUBLE_EQ(rig.controller.track()->position, 30) << "shown at once";
    rig.controller.setActive(true);
    // The seek has already published 30, so this can hold before mpv has moved. The wait below is
    // what puts the player's own position to the test.
    ASSERT_TRUE(waitUntil([&] { return rig.controller.track() && rig.controller.track()->position >= 30; }));
    QElapsedTimer settle;
    settle.start();
    // Used as a pause that keeps the event loop running, so polls are sent and answered in the
    // meantime. Its result is of no interest.
    waitUntil([&] { return settle.elapsed() > 1500; });
    // Had mpv stayed where it was, a few seconds into the track, its answers would have pulled the
    // position back far below 30 by now.
    EXPECT_GE(rig.controller.track()->position, 29.5) << "the player itself moved there";
    EXPECT_LT(rig.controller.track()->position, 40);

    rig.controller.skip(QStringLiteral("next track"));
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "No Art Track"; }));
    // Checked without another wait: the old cover has to be gone by the time the new title is
    // seen, or the page would show a track with a foreign cover.
    EXPECT_TRUE(rig.controller.artwork().isNull()) << "the previous cover is gone";
    EXPECT_TRUE(rig.thumb().isEmpty());

    // This is SIGKILL, so mpv cannot give up its bus name itself. The bus daemon drops the name
    // when the connection closes, and that is what the controller has to notice.
    mpv.kill();
    mpv.waitForFinished(3000);
    QElapsedTimer gone;
    gone.start();
    ASSERT_TRUE(waitUntil([&] { return !rig.controller.track() && !rig.center.current(); }, 3000));
    EXPECT_LT(gone.elapsed(), 1000) << "cleared at once, not at the next poll";
    EXPECT_EQ(rig.controller.pollInterval(), 0);
    EXPECT_FALSE(log.matching(QStringLiteral("media: apply nil")).isEmpty());
}

// A player of the test's own on a second connection: what it reports is set per test, and a
// hung one never answers.
class StandInPlayer final : public QDBusVirtualObject
{
public:
    StandInPlayer(const QString &name, QVariantMap metadata, bool hung = false)
        : m_connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
        , m_name(QStringLiteral("org.mpris.MediaPlayer2.") + name)
        , m_metadata(std::move(metadata))
        , m_hung(hung)
    {
        // The object is registered before the name is claimed, so a client that calls as soon as
        // the name appears already finds something to answer it.
        m_connection.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
        m_connection.registerService(m_name);
    }
    // Giving up the name comes first, as that is what tells the others that the player left.
    // disconnectFromBus() only drops Qt's named reference; the connection closes once
    // m_connection, the copy held here, is destroyed too.
    ~StandInPlayer() override
    {
        m_connection.unregisterService(m_name);
        m_connection.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        QDBusConnection::disconnectFromBus(m_connection.name());
    }

    QString introspect(const QString &) const override { return {}; }

    // Returning true tells Qt that the message is dealt with; false would make it send an error
    // reply. The member is noted before anything else, so calls also lists what a hung player left
    // unanswered.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        calls << member;
        // The caller gets neither a result nor an error, so its call stays open until its own
        // timeout ends it. That is how a frozen process looks from outside.
        if (m_hung) {
            message.setDelayedReply(true); // and never answer
            return true;
        }
        // The first argument names the interface. Only the root one is told apart; a GetAll for
        // any other name gets the playback properties.
        if (member == QLatin1String("GetAll")) {
            const QString iface = message.arguments().value(0).toString();
            QVariantMap props;
            if (iface == QLatin1String("org.mpris.MediaPlayer2")) {
                props.insert(QStringLiteral("Identity"), QStringLiteral("Stand-in"));
                props.insert(QStringLiteral("DesktopEntry"), QStringLiteral("stand-in"));
                props.insert(QStringLiteral("CanRaise"), true);
            } else {
                props.insert(QStringLiteral("PlaybackStatus"), m_status);
                // MPRIS counts in microseconds as signed 64-bit integers, so this is 5 seconds.
                props.insert(QStringLiteral("Position"), qlonglong(5000000));
                props.insert(QStringLiteral("CanSeek"), true);
                props.insert(QStringLiteral("Metadata"), m_metadata);
            }
            connection.send(message.createReply(QVariant::fromValue(props)));
            return true;
        }
        // Flips the state, answers the call and then announces the new status in
        // PropertiesChanged, so a client can show the pause without waiting for its next poll.
        if (member == QLatin1String("PlayPause")) {
            m_status = m_status == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing");
            connection.send(message.createReply());
            auto changed = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
            changed << QStringLiteral("org.mpris.MediaPlayer2.Player")
                    << QVariantMap {{QStringLiteral("PlaybackStatus"), m_status}} << QStringList();
            connection.send(changed);
            return true;
        }
        // Calls such as Raise, Next or SetPosition are acknowledged but change nothing here; a
        // test sees them through calls.
        connection.send(message.createReply());
        return true;
    }

    QStringList calls;

private:
    QDBusConnection m_connection;
    QString m_name;
    QVariantMap m_metadata;
    bool m_hung;
    QString m_status = QStringLiteral("Playing");
};

// The track id has to travel as a D-Bus object path, not as a string; the test with odd types
// covers the other case. The length of 273000000 microseconds is 273 seconds.
QVariantMap metadata(const QString &title, const QVariant &art)
{
    return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/standin/1")))},
        {QStringLiteral("xesam:title"), title},
        {QStringLiteral("xesam:artist"), QStringList {QStringLiteral("A"), QStringLiteral("B")}},
        {QStringLiteral("mpris:length"), qlonglong(273000000)}, {QStringLiteral("mpris:artUrl"), art}};
}

TEST(MediaBusTest, StandInSendsADataCover)
{
    StandInPlayer player(QStringLiteral("datacover"),
        metadata(QStringLiteral("Data Song"), QString("data:image/png;base64," + png(Qt::green).toBase64())));
    LiveRig rig;
    rig.controller.start();
    ASSERT_TRUE(waitUntil([&] { return rig.coverColor() == QColor(Qt::green); }));
    EXPECT_EQ(rig.controller.track()->artist, "A, B");
    EXPECT_EQ(rig.controller.track()->identity, "Stand-in");
}

TEST(MediaBusTest, StandInSendsAnHttpCoverFromLoopback)
{
    // Listening without a port number takes a free one. The server has to listen before the player
    // is made, because serverPort() goes into the cover's address.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray body = png(Qt::yellow);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, body] {
                s->readAll();
                // The request is not parsed, since there is only one thing to serve.
                // Content-Length has to match the body, as it tells the client where the image
                // ends.
                s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                // disconnectFromHost() first writes out what is still buffered and then closes, so
                // the image is not cut short.
                s->disconnectFromHost();
            });
        }
    });
    StandInPlayer player(QStringLiteral("httpcover"),
        metadata(QStringLiteral("Web Song"), QStringLiteral("http://127.0.0.1:%1/cover.png").arg(server.serverPort())));
    LiveRig rig;
    rig.controller.start();
    ASSERT_TRUE(waitUntil([&] { return rig.coverColor() == QColor(Qt::yellow); }));
}

TEST(MediaBusTest, StandInWithOddTypesStillShowsItsTrack)
{
    // Several fields break the usual form: the id is a plain string, the artist is no list, the
    // album is a number, the length is unsigned and the cover file does not exist.
    QVariantMap odd {{QStringLiteral("mpris:trackid"), QStringLiteral("not/an/object/path")},
        {QStringLiteral("xesam:title"), QStringLiteral("Odd Song")},
        {QStringLiteral("xesam:artist"), QStringLiteral("Single String")}, {QStringLiteral("xesam:album"), 42},
        {QStringLiteral("mpris:length"), qulonglong(120000000)},
        {QStringLiteral("mpris:artUrl"), QStringLiteral("file:///nowhere/cover.png")}};
    StandInPlayer player(QStringLiteral("odd"), odd);
    LogCapture log;
    LiveRig rig;
    rig.controller.start();
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Odd Song"; }));
    EXPECT_EQ(rig.controller.track()->artist, "Single String");
    // The number 42 is dropped instead of being shown as text, while the unsigned length below is
    // still accepted: 120000000 microseconds are 120 seconds.
    EXPECT_EQ(rig.controller.track()->album, "");
    EXPECT_DOUBLE_EQ(rig.controller.track()->duration, 120);
    rig.controller.seek(10); // a string track id cannot be named in SetPosition
    EXPECT_TRUE(waitUntil([&] { return !log.matching(QStringLiteral("is no object path")).isEmpty(); }));
    // The log line awaited above shows that the seek has been dealt with, so the missing call is
    // not merely one that has yet to arrive.
    EXPECT_FALSE(player.calls.contains(QStringLiteral("SetPosition")));
    EXPECT_TRUE(waitUntil([&] { return !log.matching(QStringLiteral("media: artwork file missing")).isEmpty(); }));
}

TEST(MediaBusTest, HungPlayerDelaysNoOtherAndOneThatQuitsGoesAtOnce)
{
    StandInPlayer hung(QStringLiteral("hung"), metadata(QStringLiteral("Never"), QString()), true);
    // Held by pointer so that the test can destroy this player midway and watch its name leave the
    // bus.
    auto alive
        = std::make_unique<StandInPlayer>(QStringLiteral("alive"), metadata(QStringLiteral("Alive Song"), QString()));
    LiveRig rig;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    rig.controller.start();
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Alive Song"; }));
    // A player's answer shows when it comes, not when the hung one's call gives up.
    EXPECT_LT(clock.elapsed(), 1000);
    // Half the ticks due are enough, to allow for a busy machine. After 400 ms 8 would be due and
    // 4 are required; a blocking call to the hung player would leave far fewer.
    EXPECT_GE(ticks, int(clock.elapsed() / 50) / 2) << "the event loop kept running";

    // The pause that took 2.2 s to show: it shows as soon as the player answers.
    QElapsedTimer pause;
    pause.start();
    rig.controller.playPause();
    ASSERT_TRUE(waitUntil([&] { return rig.controller.track() && !rig.controller.track()->isPlaying; }));
    EXPECT_LT(pause.elapsed(), 1000);
    EXPECT_TRUE(alive->calls.contains(QStringLiteral("PlayPause")));

    // Its name leaves the bus: the page clears without waiting for anyone.
    QElapsedTimer gone;
    gone.start();
    alive.reset();
    ASSERT_TRUE(waitUntil([&] { return !rig.controller.track(); }));
    EXPECT_LT(gone.elapsed(), 1000);
}

// mpv stopped with SIGSTOP while it plays: another player that starts then takes the page and the
// buttons within about a second, not when the frozen one's call gives up; woken, mpv is back.
TEST(MediaBusTest, AStoppedPlayerGivesWayToTheNextWithinASecond)
{
    const QString root = testenv::freshDir(QStringLiteral("frozen"));
    testenv::writeFile(root + "/one.wav", wav("Frozen Song", "Probe Artist", "Probe Album"));
    testenv::ChildProcess mpv;
    mpv.setProgram(QStringLiteral("/usr/bin/mpv"));
    // The endless loop keeps the single track playing however long the test takes, so mpv still
    // counts as playing when it is woken.
    mpv.setArguments({"--no-config", "--script=/usr/lib/mpv-mpris/mpris.so", "--no-video", "--ao=null", "--no-terminal",
        "--idle=yes", "--loop-file=inf", root + "/one.wav"});
    mpv.start();
    ASSERT_TRUE(mpv.waitForStarted(5000));
    // A failed ASSERT leaves the test body at once, so the cleanup sits in a guard. It wakes mpv
    // in case it is still stopped and then ends it.
    const auto stop = qScopeGuard([&] {
        ::kill(pid_t(mpv.processId()), SIGCONT);
        mpv.kill();
        mpv.waitForFinished(3000);
    });

    LogCapture log;
    LiveRig rig;
    rig.controller.start();
    rig.controller.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Frozen Song" && rig.controller.track()->isPlaying; }));

    // A stopped process keeps its connection and its bus name, so nothing announces that it froze.
    // Missing answers are the only sign.
    ASSERT_EQ(::kill(pid_t(mpv.processId()), SIGSTOP), 0);
    QElapsedTimer shown;
    shown.start();
    StandInPlayer other(QStringLiteral("other"), metadata(QStringLiteral("Other Song"), QString()));
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Other Song"; }, 5000)) << rig.title().toStdString();
    const qint64 ms = shown.elapsed();
    std::cout << "the other player showed after " << ms << " ms\n";
    EXPECT_LT(ms, 1600) << "about a second, not the call timeout";
    EXPECT_FALSE(log.matching(QStringLiteral("org.mpris.MediaPlayer2.mpv is not answering")).isEmpty());

    rig.controller.playPause();
    ASSERT_TRUE(waitUntil([&] { return other.calls.contains(QStringLiteral("PlayPause")); }));

    // Woken before its call gives up: its answer is taken, and it plays, so it shows again.
    ASSERT_EQ(::kill(pid_t(mpv.processId()), SIGCONT), 0);
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Frozen Song"; }, 5000)) << rig.title().toStdString();
}

TEST(MediaBusTest, OpeningARunningPlayerRaisesItInsteadOfStartingAnother)
{
    StandInPlayer player(QStringLiteral("raisable"), metadata(QStringLiteral("Song"), QString()));
    LiveRig rig;
    QStringList launched;
    rig.controller.setApps({.findDesktopEntry = [](const QStringList &ids) -> std::optional<QString> {
                                return QStringLiteral("/apps/") + ids.value(0) + QStringLiteral(".desktop");
                            },
        .defaultAudioApp = {},
        .launch = [&](const QString &file) { launched << file; }});
    rig.controller.start();
    ASSERT_TRUE(waitUntil([&] { return rig.title() == "Song"; }));
    rig.controller.open(rig.controller.preferredSource());
    EXPECT_TRUE(waitUntil([&] { return player.calls.contains(QStringLiteral("Raise")); }));
    EXPECT_TRUE(launched.isEmpty());
}

// The session bus goes: the players go with it. On the bus that is back (here: a new connection
// to the same bus, where the player still runs) they are listed again and followed there.
TEST(MediaBusTest, PlayersGoWithTheSessionBusAndAreListedAgainWhenItIsBack)
{
    const QString root = testenv::freshDir(QStringLiteral("again"));
    testenv::writeFile(root + "/one.wav", wav("Again One", "Artist", "Album"));
    testenv::writeFile(root + "/two.wav", wav("Again Two", "Artist", "Album"));
    testenv::ChildProcess mpv;
    // Starting paused keeps mpv on its first track, so the change awaited at the end comes from
    // the next command and not from playback moving on.
    mpv.start(QStringLiteral("/usr/bin/mpv"),
        {"--no-config", "--script=/usr/lib/mpv-mpris/mpris.so", "--no-video", "--ao=null", "--no-terminal",
            "--idle=yes", "--pause", root + "/one.wav", root + "/two.wav"});
    ASSERT_TRUE(mpv.waitForStarted(5000));
    const auto stop = qScopeGuard([&] {
        mpv.kill();
        mpv.waitForFinished(5000);
    });
    FakeSessionBus session(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("players-1")));
    MprisPlayerBus bus(session);
    bus.start();
    const auto mpvListed = [&] { return bus.players().contains(QStringLiteral("org.mpris.MediaPlayer2.mpv")); };
    ASSERT_TRUE(waitUntil(mpvListed));

    QSignalSpy vanished(&bus, &MediaPlayerBus::playerVanished);
    session.goAway();
    // No event loop runs between goAway() and these checks, so the list has to be emptied and the
    // signal sent within the call itself.
    EXPECT_TRUE(bus.players().isEmpty());
    EXPECT_EQ(vanished.count(), 1);
    QDBusConnection::disconnectFromBus(QStringLiteral("players-1"));

    // The second connection needs a name of its own: under a name still in use, connectToBus()
    // would return the old connection and prove nothing about following a new one.
    session.comeBack(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("players-2")));
    ASSERT_TRUE(waitUntil(mpvListed));
    // Its signals are followed on the new connection.
    QSignalSpy changed(&bus, &MediaPlayerBus::playerChanged);
    // The empty callback ignores the reply. What counts is the signal mpv sends about its new
    // track, as that has to arrive through the new connection.
    bus.send(QStringLiteral("org.mpris.MediaPlayer2.mpv"), PlayerCommand::next, &bus, [] {});
    EXPECT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    QDBusConnection::disconnectFromBus(QStringLiteral("players-2"));
}

} // namespace
