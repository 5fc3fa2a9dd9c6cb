/*
 * Starts the small signal app as a child process, ends it with a signal while a note edit is still
 * unsaved, and checks that the edit reached notes.json.
 */
#include "support/child_process.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class QuitSignal : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignal, SavesThePendingNoteEditAndExitsCleanly)
{
    const QString dir = testenv::freshDir(QStringLiteral("signal"));
    testenv::ChildProcess child;
    child.start(QStringLiteral(SIGNAL_CHILD_PATH), {dir});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForReadyRead(10000));
    // The child prints this after installing its signal handling and making the edit, so the
    // signal can't come too early.
    ASSERT_EQ(child.readLine().trimmed(), QByteArray("ready"));
    ::kill(static_cast<pid_t>(child.processId()), GetParam());
    ASSERT_TRUE(child.waitForFinished(10000));
    // A signal left to its default action would show as CrashExit.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    const QJsonArray notes = QJsonDocument::fromJson(testenv::readFile(dir + "/notes.json")).array();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes.at(0).toObject().value("body").toString(), QStringLiteral("unsaved edit"));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

} // namespace
