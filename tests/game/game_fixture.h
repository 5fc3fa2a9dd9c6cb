#pragma once

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "game/zindle_run.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/sound/recording_sound_player.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <deque>
#include <memory>

// Hands out the given numbers in turn, then `fallback` for ever.
class ScriptedRandom final : public RunRandom
{
public:
    void script(std::initializer_list<double> values) { m_values.assign(values.begin(), values.end()); }
    double fallback = 0.5;
    [[nodiscard]] double unit() override
    {
        if (m_values.empty())
            return fallback;
        const double v = m_values.front();
        m_values.pop_front();
        return v;
    }

private:
    std::deque<double> m_values;
};

// The game over a manual clock, in-memory defaults, a recording sound player and scripted
// random numbers; counts the game's step-aside signals.
class GameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        logPath = testenv::freshDir(QStringLiteral("log")) + QStringLiteral("/debug.log");
        DebugLog::configureForTesting(logPath);
        makeGame();
    }

    void TearDown() override
    {
        game.reset();
        DebugLog::configureForTesting(std::nullopt);
    }

    void makeGame(bool autopilot = false)
    {
        game.reset();
        game = std::make_unique<ZindleRun>(ZindleRun::Services {clock, settings, defaults, sound, random, autopilot});
        QObject::connect(game.get(), &ZindleRun::stepAside, &observer, [this] { ++stepAsidePosts; });
    }

    // Ticks at `seconds` of the test's own time line.
    void tickAt(double seconds, double width = 900) { game->tick(seconds, width); }

    // Frames of `step` seconds until `until` (inclusive), on a field `width` wide, stopping early
    // when the run ends. Returns the time reached.
    double play(double from, double until, double width = 900, double step = 1.0 / 60)
    {
        double t = from;
        while (t < until && game->isPlaying()) {
            t += step;
            tickAt(t, width);
        }
        return t;
    }

    [[nodiscard]] QStringList logLines() const
    {
        DebugLog::flush();
        QFile f(logPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty())
                lines << QString::fromUtf8(line.mid(13)); // past "HH:mm:ss.zzz "
        return lines;
    }

    ManualClock clock;
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings {defaults, login};
    RecordingSoundPlayer sound;
    ScriptedRandom random;
    std::unique_ptr<ZindleRun> game;
    QObject observer;
    int stepAsidePosts = 0;
    QString logPath;
};
