#include "game_fixture.h"

#include <cmath>

namespace {

using Phase = ZindleRun::Phase;

constexpr double kWideField = 1e7; // cactuses spawned here never reach the runner

class ZindleRunTest : public GameFixture
{
protected:
    // A run with the runner standing still until the first cactus hits it; returns the score.
    int crash()
    {
        game->start();
        play(0, 20, 300);
        EXPECT_TRUE(game->phase().is(Phase::over));
        return game->score();
    }
};

TEST_F(ZindleRunTest, TheFirstTickOfAStretchOnlyRecordsTheTimeAndStallsAreCutToAShortStep)
{
    game->start();
    game->jump();
    tickAt(10);
    EXPECT_EQ(game->zindleY(), 0);
    EXPECT_EQ(game->velocity(), ZindleRun::jumpSpeed);
    EXPECT_EQ(game->distance(), 0);

    tickAt(10.02);
    EXPECT_NEAR(game->velocity(), 830 - 3100 * 0.02, 1e-9);
    EXPECT_NEAR(game->zindleY(), (830 - 3100 * 0.02) * 0.02, 1e-9);
    EXPECT_NEAR(game->speed(), 420 + 14 * 0.02, 1e-9);
    const double y = game->zindleY();
    const double distance = game->distance();

    // A two-second stall moves the game by 0.05 s only.
    tickAt(12.0);
    EXPECT_NEAR(game->zindleY(), y + (830 - 3100 * 0.07) * 0.05, 1e-9);
    EXPECT_NEAR(game->distance(), distance + (420 + 14 * 0.07) * 0.05, 1e-9);

    // After a resume the first tick moves nothing, however long the pause was.
    game->pause(QStringLiteral("Paused"));
    tickAt(12.04);
    game->resume();
    const double before = game->distance();
    const double speedBefore = game->speed();
    tickAt(40);
    EXPECT_EQ(game->distance(), before);
    tickAt(40.01);
    EXPECT_NEAR(game->distance(), before + (speedBefore + 14 * 0.01) * 0.01, 1e-9);

    // A clock going backwards moves nothing, and the next step is measured from the new time.
    const double held = game->zindleY();
    const double speed = game->speed();
    tickAt(39);
    EXPECT_EQ(game->zindleY(), held);
    EXPECT_EQ(game->speed(), speed);
    tickAt(39.01);
    EXPECT_NEAR(game->speed(), speed + 14 * 0.01, 1e-9);
}

TEST_F(ZindleRunTest, AJumpTakesOnlyWithinHalfAPointOfTheGround)
{
    struct Case
    {
        double firstStep;
        bool jumpsAgain;
    };
    // After a jump and one step the feet are at (830 - 3100 dt) dt.
    for (const Case c : {Case {0.0006, true}, Case {0.0007, false}}) {
        makeGame();
        game->start();
        game->jump();
        tickAt(1);
        tickAt(1 + c.firstStep);
        ASSERT_GT(game->zindleY(), 0);
        ASSERT_NE(game->zindleY() <= 0.5, !c.jumpsAgain) << "fixture: height " << game->zindleY();
        game->jump();
        EXPECT_EQ(game->velocity() == ZindleRun::jumpSpeed, c.jumpsAgain) << "at height " << game->zindleY();
    }
}

TEST_F(ZindleRunTest, AJumpLandsExactlyOnTheGroundAndStops)
{
    game->start();
    tickAt(0);
    game->jump();
    double t = 0;
    double top = 0;
    double lastAirborne = 0;
    for (int frame = 0; frame < 120; ++frame) {
        t += 1.0 / 120;
        tickAt(t, kWideField);
        ASSERT_GE(game->zindleY(), 0);
        top = std::max(top, game->zindleY());
        if (game->zindleY() > 0)
            lastAirborne = t;
    }
    EXPECT_EQ(game->zindleY(), 0);
    EXPECT_EQ(game->velocity(), 0);
    // About 111 points in continuous time; a little less in frame steps.
    EXPECT_GT(top, 104);
    EXPECT_LE(top, 111.2);
    EXPECT_NEAR(lastAirborne, 0.54, 0.02);
}

TEST_F(ZindleRunTest, SpeedGrowsToItsCapAfterFortySecondsAndNoFurther)
{
    game->start();
    tickAt(0, kWideField);
    double t = 0;
    double fastest = 0;
    while (t < 39.9) {
        t += 0.05;
        tickAt(t, kWideField);
        fastest = std::max(fastest, game->speed());
    }
    EXPECT_LT(fastest, ZindleRun::maxSpeed);
    while (t < 60) {
        t += 0.05;
        tickAt(t, kWideField);
        ASSERT_LE(game->speed(), ZindleRun::maxSpeed);
    }
    ASSERT_TRUE(game->isPlaying());
    EXPECT_EQ(game->speed(), ZindleRun::maxSpeed);
}

TEST_F(ZindleRunTest, SpawnGapsFollowTheSpeed)
{
    // Real random numbers over a minute of play: every gap lies in the range for its speed.
    MersenneRunRandom seeded(20261212);
    ZindleRun run({clock, settings, defaults, sound, seeded, false});
    run.start();
    run.tick(0, kWideField);
    double t = 0;
    qsizetype count = 0;
    int atCap = 0;
    double firstSpawn = -1;
    while (t < 60) {
        t += 1.0 / 60;
        run.tick(t, kWideField);
        if (run.cactuses().size() == count)
            continue;
        count = run.cactuses().size();
        if (firstSpawn < 0)
            firstSpawn = t;
        const double gap = run.untilNext();
        if (run.speed() == ZindleRun::maxSpeed) {
            ++atCap;
            EXPECT_GE(gap, 0.65);
            EXPECT_LE(gap, 1.55);
        } else {
            EXPECT_GE(gap, 0.65);
            EXPECT_LE(gap, 1.95);
        }
    }
    EXPECT_GT(atCap, 5);
    EXPECT_NEAR(firstSpawn, 0.9, 1.0 / 60);

    // The ends of the ranges, from the lowest and the highest random number.
    struct Case
    {
        double unit;
        double gapAtStart;
        double gapAtCap;
    };
    for (const Case c : {Case {0, 1.05, 0.65}, Case {1, 1.95, 1.55}}) {
        makeGame();
        random.fallback = c.unit;
        game->start();
        tickAt(0, kWideField);
        t = 0;
        while (game->cactuses().isEmpty()) {
            t += 0.001;
            tickAt(t, kWideField);
        }
        // The first spawn comes at 0.9 s, when the speed has grown by 12.6 points a second.
        EXPECT_NEAR(game->untilNext(), c.gapAtStart - 12.6 / 1400, 1e-3);
        play(t, 60, kWideField, 0.05);
        ASSERT_EQ(game->speed(), ZindleRun::maxSpeed);
        const qsizetype n = game->cactuses().size();
        while (game->cactuses().size() == n) {
            t += 0.05;
            tickAt(t, kWideField);
        }
        EXPECT_NEAR(game->untilNext(), c.gapAtCap, 1e-9);
    }
}

TEST_F(ZindleRunTest, CactusesComeTallWithArmsOrSmall)
{
    struct Case
    {
        std::initializer_list<double> numbers; // choice, then sizes, then arms
        double width;
        double height;
        bool arms;
    };
    const Case cases[] = {
        {{0.2, 0.0}, 20, 46, true},
        {{0.49, 1.0}, 20, 58, true},
        {{0.5, 0.0, 1.0, 0.2}, 16, 38, true},
        {{0.9, 1.0, 0.0, 0.7}, 22, 28, false},
    };
    for (const Case &c : cases) {
        makeGame();
        random.script(c.numbers);
        game->start();
        double t = 0;
        tickAt(t, 640);
        while (game->cactuses().isEmpty()) {
            t += 0.01;
            tickAt(t, 640);
        }
        const ZindleRun::Cactus &cactus = game->cactuses().first();
        EXPECT_EQ(cactus.width, c.width);
        EXPECT_EQ(cactus.height, c.height);
        EXPECT_EQ(cactus.arms, c.arms);
        EXPECT_EQ(cactus.x, 640 + 20) << "spawns just beyond the right edge of its own field";
    }
}

TEST_F(ZindleRunTest, ACactusLeavesOnlyOnceItsRightEdgeIsPastMinusTwenty)
{
    struct Case
    {
        double rightEdge;
        bool stays;
    };
    for (const Case c : {Case {-19, true}, Case {-21, false}}) {
        makeGame();
        random.script({0.2, 0.5, 0.5}); // a tall cactus, 20 wide
        // On a field this narrow the cactus spawns with its right edge where the case wants it.
        const double field = c.rightEdge - 40;
        game->start();
        double t = 0;
        tickAt(t, field);
        while (game->cactuses().isEmpty()) {
            t += 0.01;
            tickAt(t, field);
        }
        ASSERT_EQ(game->cactuses().first().x + 20, c.rightEdge);
        tickAt(t + 1e-6, field);
        EXPECT_EQ(game->cactuses().size(), c.stays ? 1 : 0);
    }
}

TEST_F(ZindleRunTest, AHitEndsTheRunAndTheBestMovesOnlyWhenBeaten)
{
    const int score = crash();
    ASSERT_GT(score, 1);
    EXPECT_EQ(game->best(), score);
    EXPECT_EQ(defaults.value(ZindleRun::bestKey).toInt(), score);

    struct Case
    {
        int storedBest;
        int bestAfter;
        bool written;
    };
    for (const Case c :
        {Case {score - 1, score, true}, Case {score, score, false}, Case {score + 5, score + 5, false}}) {
        defaults.setValue(ZindleRun::bestKey, c.storedBest);
        defaults.clearWrites();
        makeGame();
        EXPECT_EQ(game->best(), c.storedBest);
        EXPECT_EQ(crash(), score);
        EXPECT_EQ(game->best(), c.bestAfter) << "stored best " << c.storedBest;
        EXPECT_EQ(defaults.value(ZindleRun::bestKey).toInt(), c.bestAfter);
        EXPECT_EQ(defaults.writeCount(ZindleRun::bestKey), c.written ? 1 : 0);
    }

    // A stored value of the wrong type reads as no best at all.
    defaults.setValue(ZindleRun::bestKey, QStringLiteral("lots"));
    makeGame();
    EXPECT_EQ(game->best(), 0);
}

TEST_F(ZindleRunTest, TheRunnerCollidesOnlyWhereTheHitBoxesMeet)
{
    // A cactus that passes under the jumping runner is cleared, the next one on the ground is not.
    random.script({0.2, 0.0, 1.0}); // tall, 46 high, the longest gap before the next
    game->start();
    double t = 0;
    tickAt(t, 300);
    while (game->cactuses().isEmpty()) {
        t += 1.0 / 60;
        tickAt(t, 300);
    }
    // Jump when the cactus is 0.16 s away, as the autopilot would.
    while (game->cactuses().first().x - 70 >= game->speed() * 0.16) {
        t += 1.0 / 60;
        tickAt(t, 300);
    }
    game->jump();
    while (game->cactuses().first().x + 20 > 60) {
        t += 1.0 / 60;
        tickAt(t, 300);
        ASSERT_TRUE(game->isPlaying()) << "hit while jumping over at x " << game->cactuses().first().x;
    }
    play(t, t + 5, 300);
    EXPECT_TRUE(game->phase().is(Phase::over));
}

TEST_F(ZindleRunTest, GameOverKnocksOnlyWithSoundsOn)
{
    for (const bool on : {true, false}) {
        settings.setPlaySounds(on);
        sound.clear();
        makeGame();
        crash();
        EXPECT_EQ(sound.played(), on ? QList<Sound> {Sound::gameOver} : QList<Sound> {}) << on;
    }
}

TEST_F(ZindleRunTest, AnAgentAlertPausesARunAndStepsAsideOnceAfterTheDelay)
{
    game->start();
    game->claudeCalled(QStringLiteral("Claude needs your approval"));
    EXPECT_EQ(game->phase(), Phase::pausedFor(QStringLiteral("Claude needs your approval")));
    // A second alert right after finds the run paused already.
    game->claudeCalled(QStringLiteral("Claude is waiting for you"));
    EXPECT_EQ(game->phase().reason, QStringLiteral("Claude needs your approval"));

    clock.advance(ZindleRun::stepAsideDelayMs - 1);
    EXPECT_EQ(stepAsidePosts, 0);
    clock.advance(1);
    EXPECT_EQ(stepAsidePosts, 1);
    clock.advance(10'000);
    EXPECT_EQ(stepAsidePosts, 1);
    EXPECT_EQ(logLines().filter(QStringLiteral("paused for Claude")),
        QStringList {QStringLiteral("zindle run: paused for Claude (Claude needs your approval)")});
}

TEST_F(ZindleRunTest, AnAlertOutsideARunChangesNothing)
{
    const auto ready = [this] {};
    const auto paused = [this] {
        game->start();
        game->pause(QStringLiteral("Paused"));
    };
    const auto over = [this] { crash(); };
    for (const std::function<void()> &reach :
        {std::function<void()>(ready), std::function<void()>(paused), std::function<void()>(over)}) {
        makeGame();
        reach();
        const Phase before = game->phase();
        game->claudeCalled(QStringLiteral("Claude is waiting for you"));
        EXPECT_EQ(game->phase(), before);
        clock.advance(5000);
    }
    EXPECT_EQ(stepAsidePosts, 0);
    EXPECT_TRUE(logLines().filter(QStringLiteral("zindle run:")).isEmpty());
}

TEST_F(ZindleRunTest, NoStepAsideOnceTheUserHasTakenOver)
{
    // Resumed before the delay; resumed and paused again by hand; a new run.
    const std::function<void()> takeOvers[] = {
        [this] { game->resume(); },
        [this] {
            game->resume();
            game->pause(QStringLiteral("Paused"));
        },
        [this] { game->start(); },
    };
    for (const auto &takeOver : takeOvers) {
        makeGame();
        game->start();
        game->claudeCalled(QStringLiteral("Claude is waiting for you"));
        clock.advance(600);
        takeOver();
        clock.advance(2000);
    }
    EXPECT_EQ(stepAsidePosts, 0);

    // A second alert after a resume steps aside for that one only.
    game->claudeCalled(QStringLiteral("Claude finished in velmora"));
    clock.advance(ZindleRun::stepAsideDelayMs);
    EXPECT_EQ(stepAsidePosts, 1);
}

TEST_F(ZindleRunTest, TheAutopilotStartsAfterTwoSecondsAndJumpsTheCactuses)
{
    makeGame(true);
    clock.advance(ZindleRun::autopilotStartMs - 1);
    EXPECT_TRUE(game->phase().is(Phase::ready));
    clock.advance(1);
    ASSERT_TRUE(game->isPlaying());

    double top = 0;
    double t = 0;
    while (t < 20 && game->isPlaying()) {
        t += 1.0 / 60;
        tickAt(t);
        top = std::max(top, game->zindleY());
    }
    EXPECT_TRUE(game->isPlaying()) << "hit a cactus at score " << game->score();
    EXPECT_GT(top, 50);
    EXPECT_GT(game->score(), 500);

    makeGame(false);
    clock.advance(5000);
    EXPECT_TRUE(game->phase().is(Phase::ready));
}

} // namespace
