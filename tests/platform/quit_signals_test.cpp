// Termination signals against a child process: an idle app quits in order, a busy one is ended by
// the watchdog soon after the signal instead of running on.
#include "platform/signals/quit_signals.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct SignalCase
{
    const char *name;
    const char *mode;
    int signalNumber;
};

class QuitSignalsTest : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P(QuitSignalsTest, TheAppEndsWhateverItsGuiThreadIsDoing)
{
    const SignalCase &c = GetParam();
    QProcess child;
    child.start(QStringLiteral(BUSY_CHILD_PATH), {QString::fromLatin1(c.mode)});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(child.waitForReadyRead(20'000));
    ASSERT_TRUE(child.readAllStandardOutput().startsWith("ready"));
    ::kill(pid_t(child.processId()), c.signalNumber);
    // Far less than the minute the busy child would spin: the point is that it ends at all.
    ASSERT_TRUE(child.waitForFinished(20'000)) << "still running after the signal";
    const QByteArray out = child.readAllStandardOutput();
    const QByteArray err = child.readAllStandardError();
    if (QByteArray(c.mode) == "busy") {
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "ended by the signal itself";
        EXPECT_EQ(child.exitCode(), c.signalNumber);
        EXPECT_TRUE(err.contains("still busy 1500 ms after signal " + QByteArray::number(c.signalNumber)))
            << err.constData();
        EXPECT_FALSE(out.contains("quit in order"));
    } else {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_TRUE(out.contains("quit in order"));
        EXPECT_FALSE(err.contains("still busy")) << err.constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignalsTest,
    ::testing::Values(SignalCase {"idleTerm", "idle", SIGTERM}, SignalCase {"busyTerm", "busy", SIGTERM},
        SignalCase {"busyInt", "busy", SIGINT}, SignalCase {"busyHup", "busy", SIGHUP}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
