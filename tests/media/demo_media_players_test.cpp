/*
 * Checks the demo's built-in player by itself, then beneath the real media controller. The
 * player's position follows a clock moved by hand, while its answers come through the event loop,
 * so the tests advance the one and process the other before they look. In the last test the
 * controller takes the track from the player and hands its cover address to the fetcher, whose
 * loader decodes it on a worker.
 */
#include "media_fixture.h"

#include "media/demo_media_players.h"
#include "platform/net/qt_http_client.h"
#include "platform/worker/area_worker.h"

#include <QTest>

using namespace mediatest;

namespace {

// Snapshots count in microseconds; the tests compare seconds.
double seconds(qint64 us)
{
    return double(us) / 1e6;
}

// Sends commands the way a controller does and counts the answers, so a test can tell that a
// command was answered even when it changed nothing.
struct DemoRig
{
    ManualClock clock;
    // Uses the clock above it, so the order of these two members matters. The function supplies
    // the cover picture, here in one plain colour that can be recognised after encoding and
    // decoding.
    DemoMediaPlayers demo {clock, [] { return solid(Qt::magenta, 600); }};
    QObject context;
    int answered = 0;

    void send(PlayerCommand command)
    {
        demo.send(DemoMediaPlayers::kBusName, command, &context, [this] { ++answered; });
    }
    void seek(const QString &trackId, double to)
    {
        demo.setPosition(DemoMediaPlayers::kBusName, trackId, qint64(to * 1e6), &context, [this] { ++answered; });
    }
    [[nodiscard]] double position() { return seconds(demo.snapshot().positionUs); }
};

TEST(DemoMediaPlayersTest, OffersOnePlayerWithTheSampleTrackAndItsDrawnCover)
{
    DemoRig rig;
    EXPECT_EQ(rig.demo.players(), QStringList {DemoMediaPlayers::kBusName});
    std::optional<PlayerSnapshot> got;
    bool answered = false;
    rig.demo.fetch(DemoMediaPlayers::kBusName, &rig.context, [&](std::optional<PlayerSnapshot> s) {
        got = std::move(s);
        answered = true;
    });
    EXPECT_FALSE(answered) << "answers later, as a player on the bus does";
    QCoreApplication::processEvents();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, "Playing");
    EXPECT_EQ(got->title, "Golden Hour Drive");
    EXPECT_EQ(got->artists, QStringList {QStringLiteral("Ada Linde")});
    EXPECT_EQ(got->album, "Coastline Sessions");
    EXPECT_EQ(got->identity, "Music");
    EXPECT_DOUBLE_EQ(seconds(got->lengthUs), 273);
    EXPECT_DOUBLE_EQ(seconds(got->positionUs), 102);
    EXPECT_TRUE(got->canSeek);

    // The cover travels in the address itself: nothing to fetch.
    ASSERT_TRUE(got->artUrl.startsWith(QLatin1String("data:image/png;base64,")));
    // The part after the first comma is the base64 text; base64 has no comma of its own, so
    // nothing is cut off.
    const std::optional<Artwork> cover
        = ArtworkImages::decode(QByteArray::fromBase64(got->artUrl.section(QLatin1Char(','), 1).toLatin1()));
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->image.pixelColor(100, 100), QColor(Qt::magenta));

    // Filled on purpose: if the callback did not run, the value would remain and the check below
    // would fail.
    got = PlayerSnapshot {};
    rig.demo.fetch(QStringLiteral("org.mpris.MediaPlayer2.mpv"), &rig.context,
        [&](std::optional<PlayerSnapshot> s) { got = std::move(s); });
    QCoreApplication::processEvents();
    EXPECT_FALSE(got) << "no other player";
}

TEST(DemoMediaPlayersTest, PositionRunsWhilePlayingAndPlayPauseAndSeekActOnIt)
{
    DemoRig rig;
    // The track starts at 102 seconds, so three seconds of play give 105.
    rig.clock.advance(3000);
    EXPECT_DOUBLE_EQ(rig.position(), 105);

    rig.send(PlayerCommand::playPause);
    EXPECT_EQ(rig.demo.snapshot().status, "Paused");
    rig.clock.advance(10000);
    EXPECT_DOUBLE_EQ(rig.position(), 105) << "a paused track stands still";
    rig.send(PlayerCommand::playPause);
    EXPECT_EQ(rig.demo.snapshot().status, "Playing");
    rig.clock.advance(1000);
    EXPECT_DOUBLE_EQ(rig.position(), 106);

    rig.seek(DemoMediaPlayers::kTrackId, 30);
    EXPECT_DOUBLE_EQ(rig.position(), 30);
    // The right position for the wrong track, then the right track with 300 seconds, past its
    // length of 273. Neither may move it from 30.
    rig.seek(QStringLiteral("/other/track"), 60);
    rig.seek(DemoMediaPlayers::kTrackId, 300);
    EXPECT_DOUBLE_EQ(rig.position(), 30) << "another track's position and one past the end are ignored";

    // A long demo never runs out of track: it starts over.
    rig.clock.advance((273 - 30 + 5) * 1000);
    // The clock moved on by 248 seconds: 30 + 248 = 278, which is 5 past the end at 273.
    EXPECT_DOUBLE_EQ(rig.position(), 5);
    QCoreApplication::processEvents();
    // Two play/pause commands and three seeks. The two ignored seeks are answered as well, so a
    // caller is not left waiting.
    EXPECT_EQ(rig.answered, 5);
}

TEST(DemoMediaPlayersTest, SkipsAndRaiseOnlyWriteWhatTheyWouldDo)
{
    LogCapture log;
    DemoRig rig;
    // The clock stands still in this test, so the whole snapshot, position included, must be equal
    // afterwards.
    const PlayerSnapshot before = rig.demo.snapshot();
    rig.send(PlayerCommand::next);
    rig.send(PlayerCommand::previous);
    rig.demo.raise(DemoMediaPlayers::kBusName, &rig.context, [&rig] { ++rig.answered; });
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.answered, 3);
    EXPECT_EQ(rig.demo.snapshot(), before);
    EXPECT_EQ(log.matching(QStringLiteral("demo: would ")).size(), 3) << log.lines().join('\n').toStdString();
}

// The controller over the demo's player, with the app's own cover loading: the page gets the
// sample track and its cover, and its buttons act on it.
TEST(DemoMediaPlayersTest, TheControllerShowsAndPlaysTheSampleTrack)
{
    // Each object is declared after those it is given, so the controller is destroyed first and
    // the clock last.
    ManualClock clock;
    LiveActivityCenter center {clock};
    DemoMediaPlayers demo {clock, [] { return solid(Qt::magenta, 600); }};
    AreaWorker worker(QStringLiteral("test.media"));
    QtHttpClient network;
    UrlArtworkLoader loader(worker, network);
    ArtworkFetcher fetcher(loader);
    MediaController controller(demo, fetcher, center, clock);
    // Falls back to an empty track, so a missing one fails the comparisons instead of reading an
    // empty optional.
    const auto track = [&controller] { return controller.track().value_or(NowPlayingTrack {}); };
    // Several rounds, because an answer delivered in one may queue work that runs in the next.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };

    controller.start();
    controller.setActive(true);
    settle();
    EXPECT_EQ(track().title, "Golden Hour Drive");
    EXPECT_EQ(track().artist, "Ada Linde");
    EXPECT_EQ(NowPlaying::playerName(track().source, track().identity), "Music");
    EXPECT_TRUE(track().isPlaying);
    EXPECT_DOUBLE_EQ(track().position, 102);
    // Decoding runs on the worker's thread in real time, which the manual clock cannot hurry, so
    // this waits for the picture itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.artwork().isNull(); }, 8000));
    EXPECT_EQ(controller.artwork().pixelColor(10, 10), QColor(Qt::magenta));

    controller.playPause();
    settle();
    EXPECT_FALSE(track().isPlaying) << "paused at once, not at the next poll";
    controller.seek(30);
    // Lets the next poll read the player again, so the 30 seconds are what the player reports
    // after the seek. It is paused, so the time that passes adds nothing.
    clock.advance(MediaController::kFastPollMs);
    settle();
    EXPECT_DOUBLE_EQ(track().position, 30);
    EXPECT_FALSE(track().isPlaying);
    controller.playPause();
    // Two seconds of play from 30 give 32: the player resumed from the position sought while
    // paused.
    clock.advance(2000);
    settle();
    EXPECT_TRUE(track().isPlaying);
    EXPECT_DOUBLE_EQ(track().position, 32);
}

} // namespace
