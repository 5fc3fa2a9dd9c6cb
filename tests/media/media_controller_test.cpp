/*
 * Drives the media controller with a scripted player bus, cover loader and clock, so that each
 * answer and each passing second is the test's own doing. A test puts player snapshots on the fake
 * bus, starts the controller and calls settle() to let open answers arrive; advancing the clock
 * then fires polls, ticks and expiry times. The results are read from the controller's track and
 * cover, the activity in the center, the commands the bus recorded and the captured log. A check
 * made without settle() in front of it is deliberate: it demands that the effect happens within
 * the call. Covers stay pending until the test answers them, which is how late and failed loads
 * are staged.
 */
#include "media_fixture.h"

#include <QLocale>

using namespace mediatest;

namespace {

// One row of the table below: who is on the bus, who played before, and whose track has to be
// shown.
struct ChoiceCase
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char *name;
    // Each player in order of appearance with its status ("" = answers nothing).
    QList<std::pair<QString, QString>> players;
    // Played earlier and now paused: seen playing in a first round.
    QString playedFirst;
    QString expected; // bus name of the chosen track, "" for none
};

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase>
{
};

// Runs one or two rounds. With playedFirst set, that player is first seen playing and then paused,
// so the second round differs from a fresh start only in what the controller remembers.
TEST_P(ChoiceTest, PicksThePlayerTheRulesName)
{
    const ChoiceCase &c = GetParam();
    ControllerRig rig;
    // The fourth part of the bus name serves as title, so org.mpris.MediaPlayer2.mpv plays a track
    // called mpv. An empty status becomes nullopt, a player that is on the bus but gives no data.
    for (const auto &[bus, status] : c.players) {
        rig.bus.addPlayer(
            bus, status.isEmpty() ? std::nullopt : std::optional(snapshot(bus.section('.', 3, 3), status)));
    }
    if (!c.playedFirst.isEmpty()) {
        // One round in which that player plays, then it pauses like the others.
        rig.bus.setSnapshot(c.playedFirst, snapshot(c.playedFirst.section('.', 3, 3)), false);
    }
    rig.controller.start();
    rig.settle();
    // The first round is checked too; if the player had not been chosen while it played, the
    // second round would say nothing about history.
    if (!c.playedFirst.isEmpty()) {
        ASSERT_TRUE(rig.controller.track());
        EXPECT_EQ(rig.controller.track()->source, c.playedFirst);
        rig.bus.setSnapshot(c.playedFirst, snapshot(c.playedFirst.section('.', 3, 3), QStringLiteral("Paused")));
        rig.settle();
    }
    if (QString(c.expected).isEmpty()) {
        EXPECT_FALSE(rig.controller.track());
    } else {
        ASSERT_TRUE(rig.controller.track());
        EXPECT_EQ(rig.controller.track()->source, c.expected);
    }
}

// Playing beats paused, and Spotify comes after the others at equal status even when it appeared
// first. Between paused players the one that played last wins: the same pair gives mpv without a
// history and Spotify with one. Stopped and silent players are passed over, and if nobody else is
// left there is no track.
INSTANTIATE_TEST_SUITE_P(Players, ChoiceTest,
    ::testing::Values(ChoiceCase {"SpotifyPlaysOtherPaused", {{kMpv, "Paused"}, {kSpotify, "Playing"}}, {}, kSpotify},
        ChoiceCase {"BothPausedNoHistoryFirstOtherWins", {{kSpotify, "Paused"}, {kMpv, "Paused"}}, {}, kMpv},
        ChoiceCase {"BothPausedLastPlayedWins", {{kMpv, "Paused"}, {kSpotify, "Paused"}}, kSpotify, kSpotify},
        ChoiceCase {"FirstPlayingInAppearanceOrder", {{kFox, "Playing"}, {kMpv, "Playing"}}, {}, kFox},
        ChoiceCase {"SpotifyAskedLastEvenWhenFirst", {{kSpotify, "Playing"}, {kMpv, "Playing"}}, {}, kMpv},
        ChoiceCase {"StoppedAndSilentGiveNothing", {{kMpv, "Stopped"}, {kFox, ""}}, {}, ""},
        ChoiceCase {"SilentPlayerSkipped", {{kFox, ""}, {kMpv, "Paused"}}, {}, kMpv}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(MediaControllerTest, PlayerThatQuitsClearsTrackActivityAndCoverAtOnce)
{
    LogCapture log;
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One")));
    rig.controller.start();
    rig.settle();
    // Loads do not finish by themselves here; this hands a red image to the pending one, and the
    // settle() after it lets the cover reach the page and the activity.
    rig.loader.answer(QColor(Qt::red));
    rig.settle();
    ASSERT_TRUE(rig.media());
    EXPECT_FALSE(rig.media()->artworkThumb.isEmpty()) << "the activity carries the cover";
    EXPECT_FALSE(rig.controller.artwork().isNull());

    rig.bus.removePlayer(kMpv);
    rig.settle();
    EXPECT_FALSE(rig.controller.track());
    EXPECT_FALSE(rig.center.current());
    EXPECT_TRUE(rig.controller.artwork().isNull());
    // Exactly one line, so the removal is applied once and not again by a later answer or refresh.
    EXPECT_EQ(log.matching(QStringLiteral("media: apply nil")).size(), 1);
    EXPECT_EQ(rig.controller.pollInterval(), 0) << "no player, no poll";
}

TEST(MediaControllerTest, PollsOnlyWhilePlayersExistAndFasterWhileShown)
{
    ControllerRig rig;
    rig.controller.start();
    rig.settle();
    EXPECT_EQ(rig.controller.pollInterval(), 0);

    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One")));
    // Counted before settle(), so the request goes out while the player is being added. With no
    // player there was nothing to ask, which is why the count is 1 and not 2.
    EXPECT_EQ(rig.bus.fetchCount(), 1) << "a new player is asked at once";
    EXPECT_EQ(rig.controller.pollInterval(), MediaController::kSlowPollMs);
    rig.settle();

    // With a single player each round adds one request, so the count shows directly how many
    // rounds were started.
    const int before = rig.bus.fetchCount();
    rig.clock.advance(MediaController::kSlowPollMs);
    rig.settle();
    EXPECT_EQ(rig.bus.fetchCount(), before + 1);

    rig.controller.setActive(true);
    rig.controller.setActive(true);
    // One request came from the poll above and one from the first setActive(true), which asks at
    // once instead of waiting for the faster timer.
    EXPECT_EQ(rig.bus.fetchCount(), before + 2) << "the second setActive(true) changes nothing";
    EXPECT_EQ(rig.controller.pollInterval(), MediaController::kFastPollMs);
    rig.settle();
    rig.controller.setActive(false);
    EXPECT_EQ(rig.controller.pollInterval(), MediaController::kSlowPollMs);
}

TEST(MediaControllerTest, TickAdvancesThePositionOnlyWhileShownAndPlaying)
{
    ControllerRig rig;
    // The last two numbers are length and position: 11 seconds long, at 10. That leaves one second
    // of room for the tick to run into the end.
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One"), QStringLiteral("Playing"), 11, 10));
    rig.controller.start();
    rig.settle();
    EXPECT_FALSE(rig.controller.isTicking());
    rig.controller.setActive(true);
    rig.settle();
    ASSERT_TRUE(rig.controller.isTicking());
    rig.bus.setHung(kMpv, true); // polls stay unanswered: only the tick moves the position
    rig.clock.advance(500);
    EXPECT_DOUBLE_EQ(rig.controller.track()->position, 10.5);
    rig.clock.advance(1000);
    // 10.5 plus another second would be 11.5; the length holds it at 11.
    EXPECT_DOUBLE_EQ(rig.controller.track()->position, 11) << "never past the end";

    rig.bus.setHung(kMpv, false);
    // The player's report replaces the position the tick had reached, even backwards from 11 to 4,
    // and being paused also stops the tick.
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("One"), QStringLiteral("Paused"), 11, 4));
    rig.settle();
    EXPECT_FALSE(rig.controller.isTicking());
    rig.clock.advance(500);
    EXPECT_DOUBLE_EQ(rig.controller.track()->position, 4);
}

TEST(MediaControllerTest, PausedTrackShowsForAMinuteThenStaysAwayUntilItPlays)
{
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One"), QStringLiteral("Paused")));
    rig.controller.start();
    rig.settle();
    ASSERT_TRUE(rig.media());
    EXPECT_FALSE(rig.media()->isPlaying);

    // Stops one second short of the limit and then goes exactly up to it. The polls in between see
    // the same paused track; if each of them restarted the time, the activity would never expire.
    rig.pass(MediaController::kPausedActivityMs - 1000);
    EXPECT_TRUE(rig.media()) << "later polls keep the first expiry time";
    rig.pass(1000);
    EXPECT_FALSE(rig.media());
    // One more poll finds the track unchanged. The controller has to remember that this track's
    // time is over, or the activity would return with that poll.
    rig.pass(MediaController::kSlowPollMs);
    EXPECT_FALSE(rig.media()) << "the same paused track does not come back";
    EXPECT_TRUE(rig.controller.track()) << "the page still shows it";

    // Playing lifts the expiry, so the same title comes back as an activity.
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("One")));
    rig.settle();
    ASSERT_TRUE(rig.media());
    EXPECT_TRUE(rig.media()->isPlaying);
}

TEST(MediaControllerTest, CoverRetriesFourTimesThenEveryTenthUpdate)
{
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One")));
    rig.controller.start();
    QList<int> fetchedAt;
    // The first update comes from start() itself, so refresh() is called only from the second one
    // on.
    for (int update = 1; update <= 31; ++update) {
        if (update > 1)
            rig.controller.refresh();
        rig.settle();
        // A pending load means that this update asked for the cover. Answering with nullopt fails
        // the load and takes it off the list, so the next round starts empty.
        if (!rig.loader.calls.isEmpty()) {
            fetchedAt << update;
            rig.loader.answer(std::nullopt);
            rig.settle();
        }
    }
    // Four tries in a row, then one every ten updates: 11, 21 and 31. That makes 7 loads in 31
    // updates for a cover that never comes.
    EXPECT_EQ(fetchedAt, (QList<int> {1, 2, 3, 4, 11, 21, 31}));

    // A new track starts counting again and fetches on its first update.
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("Two")));
    rig.settle();
    // All earlier loads were answered, so the one that is open belongs to the new track, and the
    // counter stands at 1 instead of going on from the 7 before.
    EXPECT_EQ(rig.loader.calls.size(), 1);
    EXPECT_EQ(rig.controller.artworkAttempts(), 1);
}

TEST(MediaControllerTest, LateCoverOfThePreviousTrackIsDropped)
{
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One")));
    rig.controller.start();
    rig.settle();
    ASSERT_EQ(rig.loader.calls.size(), 1);
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("Two")));
    rig.settle();
    ASSERT_EQ(rig.loader.calls.size(), 2) << "the new track does not wait for the old load";
    // The oldest open load is answered first, so red goes to the track that has already been left.
    rig.loader.answer(QColor(Qt::red)); // One's cover, now late
    rig.settle();
    // The cover has to be matched with the track it was asked for; taken as it comes, the red
    // image would now stand beside the second title.
    EXPECT_TRUE(rig.controller.artwork().isNull());
    rig.loader.answer(QColor(Qt::blue));
    rig.settle();
    ASSERT_FALSE(rig.controller.artwork().isNull());
    EXPECT_EQ(rig.controller.artwork().pixelColor(0, 0), QColor(Qt::blue));
}

TEST(MediaControllerTest, CachedCoverComesBackWithoutALoad)
{
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One")));
    rig.controller.start();
    rig.settle();
    rig.loader.answer(QColor(Qt::red));
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("Two")));
    rig.settle();
    rig.loader.answer(QColor(Qt::blue));
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("One")));
    rig.settle();
    // urls keeps all addresses ever asked for, unlike calls, which holds open loads only. Three
    // track changes with two loads mean that the first cover came from memory, and no answer was
    // given after the last change.
    EXPECT_EQ(rig.loader.urls.size(), 2);
    EXPECT_EQ(rig.controller.artwork().pixelColor(0, 0), QColor(Qt::red));
}

// The target is in seconds and may lie outside the track; sentUs is the text of the microseconds
// sent to the player, and logged the command as the log words it.
struct SeekCase
{
    const char *name;
    double target;
    QString sentUs;
    QString logged;
};

class SeekTest : public ::testing::TestWithParam<SeekCase>
{
};

// Checks three results of one seek: the command on the bus, the line in the log and the position
// shown at once.
TEST_P(SeekTest, ClampsIntoTheTrackAndWritesAPoint)
{
    const SeekCase &c = GetParam();
    const QLocale before;
    // German writes the decimal mark as a comma. A number formatted with the default locale would
    // appear as 61,3 and fail the comparison with the log line.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    LogCapture log;
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One"), QStringLiteral("Playing"), 273, 30));
    rig.controller.start();
    rig.settle();
    rig.controller.seek(c.target);
    // Put back before the first check, so the other tests in this process do not run with the
    // German locale.
    QLocale::setDefault(before);
    const QString trackId = rig.controller.track()->trackId;
    EXPECT_EQ(rig.bus.commands(), QStringList {QStringLiteral("SetPosition %1 %2 %3").arg(kMpv, trackId, c.sentUs)});
    EXPECT_EQ(log.matching(QStringLiteral("media: command")),
        QStringList {QStringLiteral("media: command '%1' -> %2").arg(c.logged, kMpv)});
    // NaN compares false with both bounds and would pass through std::clamp unchanged, so it is
    // mapped to 0 beforehand.
    const double clamped = std::isnan(c.target) ? 0.0 : std::clamp(c.target, 0.0, 273.0);
    EXPECT_DOUBLE_EQ(rig.controller.track()->position, clamped) << "published at once";
}

// The player gets the value rounded to a tenth: 61.26 becomes 61.3 and is sent as 61300000
// microseconds, while the page keeps 61.26. A target of 500 ends at the length of 273 seconds, and
// -3 at 0.
INSTANTIATE_TEST_SUITE_P(Targets, SeekTest,
    ::testing::Values(SeekCase {"PastTheEnd", 500, "273000000", "set player position to 273.0"},
        SeekCase {"BeforeTheStart", -3, "0", "set player position to 0.0"},
        SeekCase {"Inside", 61.26, "61300000", "set player position to 61.3"},
        SeekCase {"NotANumber", std::nan(""), "0", "set player position to 0.0"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(MediaControllerTest, CommandsGoToTheTracksPlayerAndRefreshShortlyAfter)
{
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("One"), QStringLiteral("Paused")));
    // Spotify plays and mpv is paused, so the track on the page is Spotify's although mpv was
    // added first. Each command has to follow the track, not the order of the players.
    rig.bus.addPlayer(kSpotify, snapshot(QStringLiteral("Two")));
    rig.controller.start();
    rig.settle();
    rig.controller.playPause();
    rig.controller.skip(QStringLiteral("next track"));
    rig.controller.skip(QStringLiteral("previous track"));
    // Not a command that skip() knows, so nothing is sent; the list below holds three entries for
    // four calls.
    rig.controller.skip(QStringLiteral("shuffle"));
    EXPECT_EQ(rig.bus.commands(),
        (QStringList {QStringLiteral("PlayPause ") + kSpotify, QStringLiteral("Next ") + kSpotify,
            QStringLiteral("Previous ") + kSpotify}));
    const int fetches = rig.bus.fetchCount();
    rig.settle(); // the players answer the commands
    // The command's effect is picked up by a refresh of its own after this short delay, without
    // waiting for the regular poll.
    rig.clock.advance(MediaController::kAfterCommandMs);
    EXPECT_GT(rig.bus.fetchCount(), fetches);
}

TEST(MediaControllerTest, PlayerWithoutSeekingGetsNoPositionButTheBarMoves)
{
    ControllerRig rig;
    PlayerSnapshot s = snapshot(QStringLiteral("Stream"));
    s.canSeek = false;
    rig.bus.addPlayer(kMpv, s);
    rig.controller.start();
    rig.settle();
    // The player cannot seek, so no SetPosition goes out, yet the page takes over the new position
    // just the same.
    rig.controller.seek(100);
    EXPECT_TRUE(rig.bus.commands().isEmpty());
    EXPECT_DOUBLE_EQ(rig.controller.track()->position, 100);
}

TEST(MediaControllerTest, HungPlayerDelaysNoOtherAndAPlayerThatLeavesGoesAtOnce)
{
    ControllerRig rig;
    rig.bus.addPlayer(kFox, snapshot(QStringLiteral("Hung")));
    // Set before start(), so the very first request to this player is the one that stays open for
    // most of the test.
    rig.bus.setHung(kFox, true);
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("Alive")));
    rig.controller.start();
    rig.settle();
    ASSERT_TRUE(rig.controller.track()) << "shown without waiting for the hung player";
    EXPECT_EQ(rig.controller.track()->source, kMpv);

    // Its pause shows as soon as it answers, with the hung call still open.
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("Alive"), QStringLiteral("Paused")));
    rig.settle();
    ASSERT_TRUE(rig.controller.track());
    EXPECT_FALSE(rig.controller.track()->isPlaying);
    // The refreshes since then asked mpv again but skipped the player that still owes an answer;
    // otherwise the open calls would pile up with each one.
    EXPECT_EQ(rig.bus.pendingCount(), 1) << "one call to the hung player, not one per refresh";

    rig.controller.playPause();
    EXPECT_EQ(rig.bus.commands(), QStringList {QStringLiteral("PlayPause ") + kMpv}) << "the next call still works";
    rig.settle();

    // Quitting clears the page in the same turn: no answer of anyone is awaited.
    rig.bus.removePlayer(kMpv);
    // There is no settle() before this check, so the page has to be cleared while the player is
    // being removed, with the other call still open.
    EXPECT_FALSE(rig.controller.track());
    EXPECT_FALSE(rig.center.current());

    // The hung player answers at last and shows.
    rig.bus.setHung(kFox, false);
    rig.settle();
    ASSERT_TRUE(rig.controller.track());
    EXPECT_EQ(rig.controller.track()->title, "Hung");
}

// A player stopped mid-track (SIGSTOP) holds no call open for others and keeps the page only for
// about a second; when it wakes, its answer is taken again.
TEST(MediaControllerTest, APlayerThatStopsAnsweringGivesWayAfterASecond)
{
    LogCapture log;
    ControllerRig rig;
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("Frozen")));
    rig.bus.addPlayer(kFox, snapshot(QStringLiteral("Waiting"), QStringLiteral("Paused")));
    rig.controller.start();
    rig.controller.setActive(true);
    rig.settle();
    ASSERT_TRUE(rig.controller.track());
    EXPECT_EQ(rig.controller.track()->source, kMpv);

    rig.bus.setHung(kMpv, true);
    rig.bus.setSnapshot(kFox, snapshot(QStringLiteral("Started")), false);
    rig.clock.advance(MediaController::kFastPollMs); // the poll asks both; only one answers
    rig.settle();
    ASSERT_TRUE(rig.controller.track());
    EXPECT_EQ(rig.controller.track()->source, kMpv) << "not yet: a slow answer is no frozen player";
    // The time runs from the poll that went unanswered. One millisecond before the limit the old
    // track still stands, and the next millisecond reaches the limit exactly.
    rig.clock.advance(MediaController::kNotRespondingMs - 1);
    EXPECT_EQ(rig.controller.track()->source, kMpv);
    rig.clock.advance(1);
    rig.settle();
    ASSERT_TRUE(rig.controller.track());
    EXPECT_EQ(rig.controller.track()->source, kFox);
    EXPECT_EQ(rig.controller.track()->title, QStringLiteral("Started"));
    // The activity has to switch along with the page, and the button press below has to reach the
    // player that is shown, not the frozen one.
    EXPECT_EQ(rig.media()->title, QStringLiteral("Started"));
    rig.controller.playPause();
    EXPECT_EQ(rig.bus.commands(), QStringList {QStringLiteral("PlayPause ") + kFox});
    // The silence is logged once for the player and not again with every poll that finds the call
    // still open.
    EXPECT_EQ(log.matching(QStringLiteral("is not answering")).size(), 1);

    // Alone, a player that does not answer shows nothing rather than a track that seems to play.
    rig.bus.removePlayer(kFox);
    // mpv still owns its name on the bus, but an unanswered player does not count as a choice, so
    // its last known track is not brought back.
    EXPECT_FALSE(rig.controller.track());

    // It wakes: the answer of the call still open is taken.
    rig.bus.setHung(kMpv, false);
    rig.settle();
    ASSERT_TRUE(rig.controller.track());
    EXPECT_EQ(rig.controller.track()->title, QStringLiteral("Frozen"));
}

TEST(MediaControllerTest, ChipRaisesARunningPlayerAndStartsOnlyOneThatIsNot)
{
    struct Case
    {
        const char *name;
        bool running;
        bool canRaise;
        QStringList commands;
        QStringList launched;
    };
    const QList<Case> cases = {
        {"RunningRaises", true, true, {QStringLiteral("Raise ") + kMpv}, {}},
        {"RunningWithoutRaiseStartsNothing", true, false, {}, {}},
        {"QuitIsStartedAgain", false, true, {}, {QStringLiteral("/apps/mpv.desktop")}},
    };
    for (const Case &c : cases) {
        ControllerRig rig;
        PlayerSnapshot s = snapshot(QStringLiteral("One"));
        s.desktopEntry = QStringLiteral("mpv");
        s.canRaise = c.canRaise;
        rig.bus.addPlayer(kMpv, s);
        rig.controller.start();
        rig.settle();
        // Taken while the player still runs, as a chip would hold it. In the last case the name is
        // used after the player has quit.
        const QString source = rig.controller.preferredSource();
        ASSERT_EQ(source, kMpv) << c.name;
        if (!c.running) {
            rig.bus.removePlayer(kMpv);
            rig.settle();
        }
        // A running player is either raised or left alone, and is not launched a second time. Only
        // the one that quit is started, through the desktop entry remembered from its last
        // snapshot.
        rig.controller.open(source);
        EXPECT_EQ(rig.bus.commands(), c.commands) << c.name;
        EXPECT_EQ(rig.launched, c.launched) << c.name;
    }
}

TEST(MediaControllerTest, OpeningPlayers)
{
    ControllerRig rig;
    EXPECT_FALSE(rig.controller.canOpenMusic()) << "no player seen and no audio application";
    PlayerSnapshot s = snapshot(QStringLiteral("One"));
    s.desktopEntry = QStringLiteral("mpv");
    rig.bus.addPlayer(kMpv, s);
    rig.controller.start();
    rig.settle();
    rig.bus.removePlayer(kMpv);
    rig.settle();
    // Nothing is on the bus any more, so this rests on what the controller kept of the player that
    // quit.
    EXPECT_TRUE(rig.controller.canOpenMusic()) << "the player that quit can be started again";
    rig.controller.openMusic();
    EXPECT_TRUE(rig.controller.spotifyInstalled());
    // Spotify was never on the bus in this test, so it is started from its desktop entry alone.
    // The list below shows both launches in the order of the calls.
    rig.controller.open(kSpotify);
    EXPECT_EQ(
        rig.launched, (QStringList {QStringLiteral("/apps/mpv.desktop"), QStringLiteral("/apps/spotify.desktop")}));
}

TEST(MediaControllerTest, PlayerWithoutIdentityIsNamedByItsDesktopEntry)
{
    ControllerRig rig;
    QStringList lookedUp;
    // Knows a single id and records each question, so the test can check the name found as well as
    // how often it was looked up.
    rig.controller.setDesktopEntryNames([&](const QString &id) -> std::optional<QString> {
        lookedUp << id;
        return id == QLatin1String("org.example.Tunes") ? std::optional(QStringLiteral("Tunes")) : std::nullopt;
    });
    PlayerSnapshot named = snapshot(QStringLiteral("One"));
    named.desktopEntry = QStringLiteral("org.example.Tunes");
    rig.bus.addPlayer(kMpv, named);
    rig.controller.start();
    rig.settle();
    ASSERT_TRUE(rig.controller.track());
    EXPECT_EQ(rig.controller.track()->identity, "Tunes");
    rig.controller.refresh();
    rig.settle();
    EXPECT_EQ(lookedUp, QStringList {"org.example.Tunes"}) << "looked up once, not at every poll";

    // Its own Identity wins; without a usable entry the page falls back to the bus name.
    named.identity = QStringLiteral("Tunes Deluxe");
    rig.bus.setSnapshot(kMpv, named);
    rig.settle();
    EXPECT_EQ(rig.controller.track()->identity, "Tunes Deluxe");
    PlayerSnapshot bare = snapshot(QStringLiteral("One"));
    bare.desktopEntry = QStringLiteral("uninstalled");
    rig.bus.setSnapshot(kMpv, bare);
    rig.settle();
    // The lookup finds no name for this entry, so identity stays empty, and playerName() then
    // takes mpv from the end of the bus name.
    EXPECT_EQ(rig.controller.track()->identity, "");
    EXPECT_EQ(NowPlaying::playerName(kMpv, rig.controller.track()->identity), "mpv");
}

TEST(MediaControllerTest, ATitleWithALineFeedStaysOnItsLogLine)
{
    LogCapture log;
    ControllerRig rig;
    // The text after the line feed is shaped like a log line of its own. Written out raw, it would
    // stand in the log as a separate entry.
    rig.bus.addPlayer(kMpv, snapshot(QStringLiteral("Song\n12:00:00.000 overlay: forged")));
    rig.controller.start();
    rig.settle();
    const QStringList lines = log.lines();
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("media: "))) << line.toStdString();
    // The log holds a backslash and an n in place of the line feed, so the whole title stays
    // between its quotes on one line.
    EXPECT_EQ(log.matching(QStringLiteral("'Song\\n12:00:00.000 overlay: forged'")).size(), 1);
}

} // namespace
