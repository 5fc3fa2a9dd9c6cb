// Termination signals against a child process: an idle app quits in order, a busy one is ended by
// the watchdog soon after the signal instead of running on.
#include "platform/signals/quit_signals.h"
#include "support/child_process.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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
    testenv::ChildProcess child;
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

#ifdef EXIT_SAVE_CHILD_PATH
// The display's loss ends the app by exit() after a store's write had failed once: the exit-time
// save still lands the pending change, and reaches nothing exit() has destroyed already.
TEST(ExitSave, LandsThePendingChangeAfterAnEarlierFailedWriteAndReachesNothingDestroyed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testenv::ChildProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt keeps what it made until the end: only use after free matters here. Freed memory is
    // filled, so where the libraries are not instrumented a freed object read still crashes.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
        QStringLiteral("detect_leaks=0:exitcode=86:max_free_fill_size=1048576:free_fill_byte=85"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(EXIT_SAVE_CHILD_PATH), {dir.path()});
    ASSERT_TRUE(child.waitForStarted(10'000));
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QByteArray err = child.readAllStandardError();
    ASSERT_TRUE(err.contains("ending by exit()")) << err.constData();
    EXPECT_FALSE(err.contains("AddressSanitizer")) << err.constData();
    EXPECT_FALSE(err.contains("not every store saved")) << err.constData();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1);

    QFile saved(dir.filePath(QStringLiteral("config/defaults.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(saved.readAll()).object();
    EXPECT_EQ(object.value(QStringLiteral("first")).toInt(), 1);
    EXPECT_EQ(object.value(QStringLiteral("second")).toInt(), 2);
}
#endif

} // namespace
