#include "support/child_process.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>

#include <signal.h>
#include <unistd.h>

// Every store is written in a loop by a child process that is killed with SIGKILL at a random
// moment; a fresh start then loads the store, which holds the last generation the child
// reported saved or the one it was writing, and nothing was kept aside as unreadable.
// VELMORA_STORE_KILLS sets the kills per store (a long run: 1000).
namespace {

int killsPerStore()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VELMORA_STORE_KILLS", &ok);
    return ok && n > 0 ? n : 20;
}

// The highest "saved n" among the lines, or -1.
int lastSaved(const QByteArray &out)
{
    int last = -1;
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith("saved "))
            last = std::max(last, line.mid(6).toInt());
    return last;
}

class StoreKillTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(StoreKillTest, AKillAtAnyMomentLeavesTheOldOrTheNewState)
{
    const QString kind = QString::fromLatin1(GetParam());
    const QString dir = testenv::freshDir(QStringLiteral("kill-") + kind);
    const unsigned seed = std::random_device {}();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);

    int state = 0; // what the store held at the last load
    for (int kill = 0; kill < killsPerStore(); ++kill) {
        testenv::ChildProcess writer;
        // A group of its own, so the kill takes the hook's shell with it.
        writer.setChildProcessModifier([] { ::setsid(); });
        writer.start(QStringLiteral(VELMORA_STORE_WRITER), {kind, dir, QStringLiteral("write")});
        ASSERT_TRUE(writer.waitForStarted(30000));
        // Let it save a few times, then kill it somewhere in the middle of the next save.
        const int saves = std::uniform_int_distribution<int>(1, 4)(rng);
        QByteArray out;
        QDeadlineTimer deadline(60000);
        while (lastSaved(out) < state + saves && !deadline.hasExpired() && writer.state() == QProcess::Running)
            if (writer.waitForReadyRead(1000))
                out += writer.readAllStandardOutput();
        ASSERT_GE(lastSaved(out), state + saves)
            << "writer output: " << out.constData() << writer.readAllStandardError().constData();
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 4000)(rng));
        ::kill(-pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished(30000);
        out += writer.readAllStandardOutput();
        const int confirmed = lastSaved(out);

        testenv::ChildProcess reader;
        reader.start(QStringLiteral(VELMORA_STORE_WRITER), {kind, dir, QStringLiteral("read")});
        ASSERT_TRUE(reader.waitForFinished(60000));
        const QString answer = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
        const auto match = QRegularExpression(QStringLiteral("^generation (\\d+)$")).match(answer);
        ASSERT_TRUE(match.hasMatch()) << "after kill " << kill << ": " << answer.toStdString()
                                      << reader.readAllStandardError().constData();
        const int loaded = match.captured(1).toInt();
        ASSERT_TRUE(loaded == confirmed || loaded == confirmed + 1)
            << "kill " << kill << ": saved " << confirmed << ", loaded " << loaded;
        state = loaded;
    }

    // A kill between writing a save's temporary and renaming it leaves the temporary behind. Once
    // old enough not to be another process's save in progress, the next start removes it.
    const QRegularExpression temporary(QStringLiteral("\\.velmora-save-[A-Za-z0-9]{6}$"));
    QStringList left;
    for (const QString &folder : {dir, dir + QStringLiteral("/screentime")})
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
            if (temporary.match(f.fileName()).hasMatch()) {
                QFile file(f.filePath());
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                ASSERT_TRUE(
                    file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
                left << f.filePath();
            }
    RecordProperty("temporaries_left", int(left.size()));
    testenv::ChildProcess saver;
    saver.start(QStringLiteral(VELMORA_STORE_WRITER), {kind, dir, QStringLiteral("save"), QStringLiteral("1")});
    ASSERT_TRUE(saver.waitForFinished(60000));
    for (const QString &file : std::as_const(left))
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreKillTest,
    ::testing::Values("tasks", "notes", "shelf", "calc-history", "defaults", "recap-history", "cursor-mileage",
        "screen-time", "hook-events"),
    [](const auto &param) {
        std::string name = param.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
