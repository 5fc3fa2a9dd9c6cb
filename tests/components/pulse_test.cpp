#include "components/pulse.h"

#include <gtest/gtest.h>

#include <vector>

using Anim::Pulse;
using Anim::PulseGrid;

TEST(Pulse, BreathesFromFullToTheFloorAndBackEasedBothWays)
{
    const Pulse::Shape shape {2.0, 0.4, 8};
    const std::vector<double> expected {1.0, 0.912, 0.7, 0.488, 0.4, 0.488, 0.7, 0.912, 1.0};
    for (int step = 0; step < int(expected.size()); ++step)
        EXPECT_NEAR(Pulse::stepOpacity(shape, step), expected[size_t(step)], 0.001) << step;
    EXPECT_DOUBLE_EQ(Pulse::stepOpacity(shape, 0), 1.0);
    EXPECT_DOUBLE_EQ(Pulse::stepOpacity(shape, 4), 0.4);
    EXPECT_DOUBLE_EQ(Pulse::stepOpacity(shape, 8 * 1000 + 3), Pulse::stepOpacity(shape, 3)) << "it repeats";
    // Every step changes the opacity, so none is a repaint that draws the same pixels.
    for (int step = 0; step < 8; ++step)
        EXPECT_GT(std::abs(Pulse::stepOpacity(shape, step + 1) - Pulse::stepOpacity(shape, step)), 0.05) << step;
}

namespace {

// Runs a pulse's grid on its own wake-ups alone, beats given by time: the wake-ups it takes up to
// `until` and the step shown after each.
struct Wake
{
    qint64 at;
    bool beat;
    qint64 step;
};

std::vector<Wake> run(PulseGrid &grid, std::vector<qint64> beats, qint64 until)
{
    std::vector<Wake> wakes;
    size_t b = 0;
    while (true) {
        const qint64 timer = grid.nextWakeMs();
        if (b < beats.size() && beats[b] <= timer) {
            if (beats[b] > until)
                break;
            grid.onBeat(beats[b]);
            wakes.push_back({beats[b++], true, grid.step()});
            continue;
        }
        if (timer > until)
            break;
        grid.onTimer(timer);
        wakes.push_back({timer, false, grid.step()});
    }
    return wakes;
}

int timerWakes(const std::vector<Wake> &wakes, qint64 from)
{
    int n = 0;
    for (const Wake &w : wakes)
        n += !w.beat && w.at >= from;
    return n;
}

} // namespace

TEST(PulseGrid, StepsOnAnEvenGridOnItsOwn)
{
    PulseGrid grid(250, 1000);
    const std::vector<Wake> wakes = run(grid, {}, 3001);
    ASSERT_EQ(wakes.size(), 8u);
    for (size_t i = 0; i < wakes.size(); ++i) {
        EXPECT_EQ(wakes[i].step, qint64(i) + 1);
        // Just after each step is due, never before it.
        EXPECT_GT(wakes[i].at, 1000 + 250 * qint64(i + 1));
        EXPECT_LE(wakes[i].at, 1000 + 250 * qint64(i + 1) + 2);
    }
}

TEST(PulseGrid, ASecondsTickBringsEveryFourthStepInItsOwnWakeUp)
{
    struct Case
    {
        const char *name;
        qint64 firstBeat; // ms after the pulse started
        qint64 jitter; // each beat this much later than the whole second
    };
    const Case cases[] = {
        {"started with the timer", 1000, 0},
        {"beats a little late", 1000, 3},
        {"resumed a fraction into a second", 400, 1},
    };
    for (const Case &c : cases) {
        PulseGrid grid(250, 0);
        std::vector<qint64> beats;
        for (int i = 0; i < 20; ++i)
            beats.push_back(c.firstBeat + 1000 * i + c.jitter);
        const std::vector<Wake> wakes = run(grid, beats, beats.back() + 100);
        // From the second beat on the spacing is known: three wake-ups of its own a second.
        EXPECT_EQ(timerWakes(wakes, beats[1] + 1), 3 * 18) << c.name;
        qint64 last = 0;
        qint64 atFirstBeat = -1;
        for (const Wake &w : wakes) {
            if (w.beat && atFirstBeat < 0)
                atFirstBeat = w.step;
            EXPECT_GE(w.step, last) << c.name << " at " << w.at;
            EXPECT_LE(w.step, last + 1) << c.name << " at " << w.at << ": one step at a time";
            last = w.step;
        }
        EXPECT_EQ(last, atFirstBeat + 4 * 19) << c.name << ": four steps a second";
        EXPECT_EQ(grid.beatSteps(), 4) << c.name;
    }
}

TEST(PulseGrid, AMissingBeatDelaysItsStepALittleAndTheTimerTakesOver)
{
    PulseGrid grid(250, 0);
    // Beats at 1 s and 2 s, then the tick stops (the timer ran out, or its source changed).
    const std::vector<Wake> wakes = run(grid, {1000, 2000}, 5000);
    std::vector<qint64> stepsAfter;
    for (const Wake &w : wakes) {
        if (w.at > 2000)
            stepsAfter.push_back(w.at);
    }
    // The step at 3 s waits its slack for the beat, then every step is the timer's again.
    ASSERT_EQ(stepsAfter.size(), 11u);
    EXPECT_EQ(stepsAfter[3], 3000 + PulseGrid::kBeatSlackMs + 1);
    EXPECT_EQ(stepsAfter[7], 4001);
    EXPECT_EQ(grid.beatSteps(), 0);
    EXPECT_EQ(grid.step(), 19);
}

TEST(PulseGrid, ALateBeatOrASecondCallInTheSameInstantTakesNoStepTwice)
{
    PulseGrid grid(250, 0);
    ASSERT_TRUE(grid.onBeat(1000));
    ASSERT_FALSE(grid.onBeat(1000)) << "the same instant";
    ASSERT_TRUE(grid.onBeat(2000));
    // The beat at 3 s comes after the timer gave up waiting for it.
    ASSERT_EQ(grid.nextWakeMs(), 2251);
    grid.onTimer(2251);
    grid.onTimer(2501);
    grid.onTimer(2751);
    ASSERT_EQ(grid.nextWakeMs(), 3000 + PulseGrid::kBeatSlackMs + 1);
    EXPECT_TRUE(grid.onTimer(3041));
    EXPECT_EQ(grid.step(), 12);
    EXPECT_FALSE(grid.onBeat(3060)) << "its step is shown already";
    EXPECT_EQ(grid.step(), 12);
    // The grid follows the late beat.
    EXPECT_EQ(grid.nextWakeMs(), 3311);
}
