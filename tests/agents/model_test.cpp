/*
 * Drives AIUsageModel through a manual clock, a fake process table and real log files in a fresh
 * home directory. A test writes replies, advances the clock or asks for a scan, and then calls
 * waitForIdle, because scans and polls finish on a worker and their results are not there before.
 * What the model publishes is read back from its own accessors, from the live activity center and
 * from the recorded day totals. The demo model is built from the same dependencies to show that it
 * leaves them alone.
 */
#include "agent_corpus.h"
#include "agents/ai_usage_model.h"
#include "agents/demo_ai_usage.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/file_source.h"
#include "platform/procfs/fake_process_table.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include <sys/time.h>

namespace {

const QDateTime kStart(QDate(2026, 3, 2), QTime(10, 0));

// Holds what the model depends on. Tests keep the model in a local variable, so it is destroyed
// before the clock, settings and other members it was given.
class AIUsageModelTest : public ::testing::Test
{
protected:
    AIUsageModelTest()
        : clock(kStart)
        , center(clock)
        , settings(store, login)
        , root(testenv::freshDir(QStringLiteral("home")))
    { }

    // The model over the logs, or the demo's.
    std::unique_ptr<AIUsageModel> makeModel(bool demo = false)
    {
        // The callback stands in for the recap history: it collects the day totals the model hands
        // over.
        AIUsageModel::Dependencies deps {clock, center, settings, processes, FileSource::system(), root,
            [this](const QList<AIDayTotals> &days) { recorded.append(days); }};
        if (demo)
            return std::make_unique<DemoAIUsageModel>(std::move(deps));
        return std::make_unique<AIUsageModel>(std::move(deps));
    }

    // Appends a reply of n input tokens at the clock's current time and dates the file then.
    void reply(const QString &stem, qint64 n, const char *project = "shop")
    {
        const QString path = root + QStringLiteral("/.claude/projects/p/") + stem + QStringLiteral(".jsonl");
        // Static, so ids stay unique across all tests in the program and no reply is dropped as a
        // duplicate.
        static int counter = 0;
        const QString id = QStringLiteral("m%1").arg(++counter);
        QByteArray line = AgentCorpus::claudeAssistantLine(AgentCorpus::isoTime(clock.now().toMSecsSinceEpoch()), id,
            id, QStringLiteral("claude-sonnet-4-5"), n, 0, 0, 0);
        // Position 1 is just after the opening brace, so the field becomes the first of the
        // object. The last part of the path is the project name shown.
        line.insert(1, "\"cwd\":\"/home/u/src/" + QByteArray(project) + "\",");
        QFile f(path);
        // Opening for append would create the file but not its directories, so the helper makes it
        // first.
        if (!f.exists())
            testenv::writeFile(path, QByteArray());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(line + "\n");
        f.close();
        struct timeval tv[2];
        // Dated by the manual clock, since the file's age is judged by that clock and not by the
        // real one.
        tv[0].tv_sec = tv[1].tv_sec = clock.now().toSecsSinceEpoch();
        tv[0].tv_usec = tv[1].tv_usec = 0;
        utimes(QFile::encodeName(path).constData(), tv);
    }

    void setAlive(QList<ProcessInfo> list) { processes.setProcesses(std::move(list)); }
    static ProcessInfo claudeProcess() { return {1, QStringLiteral("/usr/bin/claude"), QStringLiteral("claude")}; }

    std::optional<Activity::Ai> current() const
    {
        if (!center.current() || !std::holds_alternative<Activity::Ai>(*center.current()))
            return std::nullopt;
        return std::get<Activity::Ai>(*center.current());
    }
    // Asks for the flash entry itself, whereas current() returns what the center puts in front,
    // whichever source that comes from.
    std::optional<Activity::Ai> flash() const
    {
        const auto e = center.entry(LiveActivityCenter::Source::flash);
        if (!e || !std::holds_alternative<Activity::Ai>(*e))
            return std::nullopt;
        return std::get<Activity::Ai>(*e);
    }

    // Members are constructed in this order: the center needs the clock, and the settings need the
    // store and the login item.
    ManualClock clock;
    LiveActivityCenter center;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings;
    FakeProcessTable processes;
    QString root;
    QList<AIDayTotals> recorded;
};

} // namespace

TEST_F(AIUsageModelTest, StartScansPollsAndRunsTheTimersOnce)
{
    reply(QStringLiteral("s1"), 100);
    auto model = makeModel();
    model->start();
    model->start();
    model->waitForIdle();
    // One look at the processes after two starts: the second start does nothing.
    EXPECT_EQ(processes.calls(), 1);
    EXPECT_EQ(model->today().input, 100);
    // Seven days from a single scan.
    EXPECT_EQ(recorded.size(), 7);
    EXPECT_EQ(model->scanTimerIntervalMs(), 20000);
    model->setActive(true);
    // The interval goes from 20 s to 5 s while the model is active, so one tick below both polls
    // and scans.
    model->scheduleTimers();
    EXPECT_EQ(model->scanTimerIntervalMs(), 5000);

    reply(QStringLiteral("s1"), 50);
    clock.advance(5000); // one scan and one poll
    model->waitForIdle();
    EXPECT_EQ(processes.calls(), 2);
    EXPECT_EQ(model->today().input, 150);
    EXPECT_EQ(model->lastScan(), clock.now());
}

TEST_F(AIUsageModelTest, IdleTicksPollAndEveryFourthScansWithTheCurrentBudget)
{
    settings.setAiBlockTokenBudget(1000000);
    reply(QStringLiteral("s1"), 100);
    auto model = makeModel();
    model->start();
    model->waitForIdle();
    ASSERT_TRUE(model->block().has_value());
    EXPECT_EQ(model->block()->budget, 1000000);

    // The tick runs on the worker; a budget changed meanwhile reaches its scan.
    settings.setAiBlockTokenBudget(2000000);
    reply(QStringLiteral("s1"), 50);
    clock.advance(15000); // three polls, no scan
    model->waitForIdle();
    // One look at the start and three from the ticks at 5, 10 and 15 s; the new reply stays
    // unread.
    EXPECT_EQ(processes.calls(), 4);
    EXPECT_EQ(model->today().input, 100);
    clock.advance(5000); // the fourth tick polls and scans
    model->waitForIdle();
    // Up by one only: a tick that polls and scans shares a single look at the processes.
    EXPECT_EQ(processes.calls(), 5);
    EXPECT_EQ(model->today().input, 150);
    EXPECT_EQ(model->lastScan(), clock.now());
    ASSERT_TRUE(model->block().has_value());
    EXPECT_EQ(model->block()->budget, 2000000);
    EXPECT_FALSE(model->isScanning());
}

TEST_F(AIUsageModelTest, TheProcessesAreLookedAtOnlyWhileASessionWasActiveWithinTheWaitingTime)
{
    setAlive({{2, QStringLiteral("/usr/bin/claude"), QStringLiteral("claude")}});
    reply(QStringLiteral("s1"), 100);
    // The session's age now equals the waiting time exactly, which already counts as too old.
    clock.advance(UsageAggregation::kWaitingSeconds * 1000);
    auto model = makeModel();
    model->start();
    model->waitForIdle();
    clock.advance(20000); // three polls and a scan, none of which could change a state
    model->waitForIdle();
    EXPECT_EQ(processes.calls(), 0);
    ASSERT_EQ(model->sessions().size(), 1);
    // Done although an agent is alive: without recent activity a process proves nothing about this
    // session.
    EXPECT_EQ(model->sessions().first().state, AgentSession::State::done);

    // New activity: the scan that reads it looks at the processes, and so does every tick after.
    reply(QStringLiteral("s1"), 50);
    clock.advance(20000);
    model->waitForIdle();
    // The polls at 5, 10 and 15 s know nothing of the new reply yet, so only the scan at 20 s
    // looks.
    EXPECT_EQ(processes.calls(), 1);
    clock.advance(5000);
    model->waitForIdle();
    EXPECT_EQ(processes.calls(), 2);
    ASSERT_EQ(model->sessions().size(), 1);
    EXPECT_EQ(model->sessions().first().state, AgentSession::State::running);
    ASSERT_TRUE(current().has_value());
    EXPECT_TRUE(current()->isActive);
}

TEST_F(AIUsageModelTest, ATimedScanThatFindsNothingNewTellsTheGuiThreadNothing)
{
    reply(QStringLiteral("s1"), 100);
    auto model = makeModel();
    model->start();
    model->waitForIdle();
    int heard = 0;
    // Connected after the first scan has settled, so its signals are not counted.
    QObject::connect(model.get(), &AIUsageModel::lastScanChanged, [&] { ++heard; });
    QObject::connect(model.get(), &AIUsageModel::changed, [&] { ++heard; });

    struct Step
    {
        const char *what;
        std::function<void()> change;
        bool heard; // whether the GUI thread hears anything over the next 20 s (one timed scan)
    };
    const Step steps[] = {
        {"nothing new", [] {}, false},
        {"a new reply", [&] { reply(QStringLiteral("s1"), 50); }, true},
        {"nothing new again, in the window's first minute", [] {}, false},
        // A running session's active time grows with the clock alone.
        {"an agent runs",
            [&] {
                setAlive({claudeProcess()});
                reply(QStringLiteral("s1"), 25);
            },
            true},
        {"it still runs", [] {}, true},
        {"the agent ends", [&] { setAlive({}); }, true},
        // The window's burn rate moves on with the clock while the window lasts.
        {"nothing new in an open window", [] {}, true},
        {"nothing new after the window", [&] { clock.setWallTime(clock.now().addSecs(6 * 3600)); }, true},
        {"nothing new at all", [] {}, false},
    };
    for (const Step &step : steps) {
        heard = 0;
        step.change();
        // Four ticks of 5 s make one timed scan. Waiting after each lets its work finish before
        // the next, so none overlaps a scan still running.
        for (int i = 0; i < 4; ++i) {
            clock.advance(5000);
            model->waitForIdle();
        }
        // Only whether something was heard matters, not how many signals came.
        EXPECT_EQ(heard > 0, step.heard) << step.what;
    }
    // 100 + 50 + 25: the quiet scans have lost nothing.
    EXPECT_EQ(model->today().input, 175);
    ASSERT_EQ(model->sessions().size(), 1);
    EXPECT_EQ(model->sessions().first().state, AgentSession::State::done);
}

TEST_F(AIUsageModelTest, AScanRequestedDuringAScanIsDropped)
{
    reply(QStringLiteral("s1"), 1);
    auto model = makeModel();
    model->rescan();
    // The flag is set as soon as the scan is requested, before the worker reports back; that is
    // what the second request runs into.
    EXPECT_TRUE(model->isScanning());
    model->rescan();
    model->waitForIdle();
    EXPECT_FALSE(model->isScanning());
    EXPECT_EQ(model->today().messages, 1);
}

TEST_F(AIUsageModelTest, LiveActivityFollowsTheFirstLiveSessionAndFlashesItsEnd)
{
    settings.setAiBlockTokenBudget(1000000);
    setAlive({claudeProcess()});
    reply(QStringLiteral("s1"), 4000);
    auto model = makeModel();
    model->start();
    model->waitForIdle();
    ASSERT_TRUE(current().has_value());
    EXPECT_EQ(current()->project, QStringLiteral("shop"));
    EXPECT_EQ(current()->tokens, 4000); // the window's tokens
    // 4000 of a budget of 1000000.
    EXPECT_DOUBLE_EQ(current()->blockProgress, 0.004);
    EXPECT_TRUE(current()->isActive);

    clock.advance(45000); // idle 45 s: waiting, not running
    model->waitForIdle();
    // The timed scans fell at 20 and 40 s; this one brings the state up to 45 s.
    model->rescan();
    model->waitForIdle();
    EXPECT_FALSE(current()->isActive);

    setAlive({}); // the agent exits: the session is done and flashes for 4 s
    // One tick, and not a fourth one, so a poll without a scan is enough to notice the exit.
    clock.advance(5000);
    model->waitForIdle();
    ASSERT_TRUE(flash().has_value());
    EXPECT_EQ(flash()->project, QStringLiteral("shop"));
    EXPECT_FALSE(flash()->isActive);
    // The session has left its own place in the center, so only the flash still shows it.
    EXPECT_FALSE(center.entry(LiveActivityCenter::Source::ai).has_value());
    clock.advance(4000);
    EXPECT_FALSE(center.current().has_value());
}

TEST_F(AIUsageModelTest, WindowFlashesOncePerWindow)
{
    settings.setAiBlockTokenBudget(1000);
    auto model = makeModel();
    reply(QStringLiteral("s1"), 850);
    model->rescan();
    model->waitForIdle();
    ASSERT_TRUE(flash().has_value());
    EXPECT_EQ(flash()->project, QStringLiteral("80% of window"));
    // 850 of 1000, past the 80% mark but short of the limit. The model was never started, so only
    // the explicit scans can raise a flash.
    EXPECT_DOUBLE_EQ(flash()->blockProgress, 0.85);
    clock.advance(5000);
    EXPECT_FALSE(flash().has_value());
    model->rescan();
    model->waitForIdle();
    EXPECT_FALSE(flash().has_value()); // not again in this window

    reply(QStringLiteral("s1"), 200);
    model->rescan();
    model->waitForIdle();
    ASSERT_TRUE(flash().has_value());
    EXPECT_EQ(flash()->project, QStringLiteral("Window limit"));
    // 850 + 200 = 1050 is over the budget, but the progress stops at 1.
    EXPECT_DOUBLE_EQ(flash()->blockProgress, 1.0);
    clock.advance(6000);
    EXPECT_FALSE(flash().has_value());

    // The next window, jumping from nothing past its limit, shows only the limit.
    clock.advance(6 * 3600 * 1000);
    // 1500 passes both marks in one scan; the new window must flash again although the last one
    // already had.
    reply(QStringLiteral("s2"), 1500);
    model->rescan();
    model->waitForIdle();
    ASSERT_TRUE(flash().has_value());
    EXPECT_EQ(flash()->project, QStringLiteral("Window limit"));
    model->rescan();
    model->waitForIdle();
    clock.advance(6000);
    EXPECT_FALSE(flash().has_value());
}

TEST_F(AIUsageModelTest, SwitchedOffShowsNothingAndReplaysNothing)
{
    settings.setAiLiveActivity(false);
    settings.setAiBlockTokenBudget(1000);
    setAlive({claudeProcess()});
    // 900 of 1000 would flash the window and the live process would show a session, so an empty
    // center proves that the switch holds back both.
    reply(QStringLiteral("s1"), 900);
    auto model = makeModel();
    model->start();
    model->waitForIdle();
    EXPECT_FALSE(center.current().has_value());
    // The session ends while the display is off, and this end must not be shown later.
    setAlive({});
    clock.advance(5000);
    model->waitForIdle();
    EXPECT_FALSE(center.current().has_value());
    settings.setAiLiveActivity(true);
    model->rescan();
    model->waitForIdle();
    // Only the end of the session is ruled out; a flash about the window would be allowed here.
    EXPECT_FALSE(flash().has_value() && flash()->project == QStringLiteral("shop"));
}

TEST_F(AIUsageModelTest, AGeminiSessionShowsItsOwnTokensWithoutProgress)
{
    // The executable is node, so the agent can only be recognized by its command line.
    setAlive({{2, QStringLiteral("/usr/bin/node"), QStringLiteral("node /usr/local/bin/gemini")}});
    const QString chat = root + QStringLiteral("/.gemini/tmp/h/chats/session-1.jsonl");
    testenv::writeFile(root + QStringLiteral("/.gemini/tmp/h/.project_root"), "/home/u/src/gem\n");
    testenv::writeFile(chat,
        "{\"id\":\"g1\",\"timestamp\":\"" + AgentCorpus::isoTime(kStart.toMSecsSinceEpoch()).toUtf8()
            + "\",\"type\":\"gemini\",\"model\":\"gemini-2.5-pro\",\"tokens\":{\"input\":700,"
              "\"output\":20,\"cached\":0,\"thoughts\":0}}\n");
    // The chat was not written by reply(), so it has to be dated by hand to count as recent.
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = kStart.toSecsSinceEpoch();
    tv[0].tv_usec = tv[1].tv_usec = 0;
    utimes(QFile::encodeName(chat).constData(), tv);
    auto model = makeModel();
    model->start();
    model->waitForIdle();
    ASSERT_TRUE(current().has_value());
    EXPECT_EQ(current()->project, QStringLiteral("gem"));
    // 700 input and 20 output: the session's own tokens, since Gemini use alone opens no window,
    // as the missing block below confirms.
    EXPECT_EQ(current()->tokens, 720);
    EXPECT_DOUBLE_EQ(current()->blockProgress, 0.0);
    EXPECT_FALSE(model->block().has_value());
}

TEST_F(AIUsageModelTest, DemoModelShowsTheSamplesAndStartsNothing)
{
    // A real log that the demo must not pick up: none of the five sessions comes from it.
    reply(QStringLiteral("s1"), 100);
    auto model = makeModel(true);
    model->start();
    model->rescan();
    model->pollProcesses();
    model->scheduleTimers();
    model->waitForIdle();
    EXPECT_EQ(processes.calls(), 0);
    // No timer is left behind either, although start and scheduleTimers were both called.
    EXPECT_EQ(clock.activeTimerCount(), 0);
    EXPECT_EQ(model->sessions().size(), 5);
    EXPECT_EQ(model->sessions().first().projectName, QStringLiteral("aurora-shop"));
    EXPECT_EQ(model->today().cost, 61.4);
    EXPECT_EQ(model->last7Days().last().tokens, 22002000);
    ASSERT_TRUE(model->block().has_value());
    // The window starts on a full hour.
    EXPECT_EQ(model->block()->start.time().minute(), 0);
    EXPECT_EQ(model->block()->budget, 5000000);
    ASSERT_TRUE(current().has_value());
    EXPECT_DOUBLE_EQ(current()->blockProgress, 0.47);
    EXPECT_EQ(model->topProject(kStart.addDays(-7), kStart)->second, 9400000);
    EXPECT_TRUE(recorded.isEmpty()) << "the samples never reach the recap history";
}
