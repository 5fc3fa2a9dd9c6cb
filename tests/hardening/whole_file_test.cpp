#include "platform/files/whole_file.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the write in a child whose files may not grow past `limit` bytes, as on a disk that
// fills up while the file is written; true when the write reported success.
bool writeWithFileSizeLimit(const QString &path, const QByteArray &bytes, rlim_t limit)
{
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead of killing the child
        const rlimit r {limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        _exit(WholeFile::replace(path, bytes) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(WholeFileTest, AWriteThatFailsPartWayLeavesTheOldFile)
{
    const QString path = testenv::freshDir(QStringLiteral("whole")) + QStringLiteral("/tasks.json");
    const QByteArray old = "[{\"title\":\"old\"}]";
    ASSERT_TRUE(WholeFile::replace(path, old));
    // Small enough to stay in the write buffer until the commit's own flush.
    for (const qsizetype size : {qsizetype(600), qsizetype(200000)}) {
        SCOPED_TRACE(size);
        EXPECT_FALSE(writeWithFileSizeLimit(path, QByteArray(size, 'x'), 512));
        EXPECT_EQ(testenv::readFile(path), old);
    }
    EXPECT_TRUE(writeWithFileSizeLimit(path, "[]", 512));
    EXPECT_EQ(testenv::readFile(path), "[]");
}

TEST(WholeFileTest, ALinkIsWrittenThrough)
{
    const QString dir = testenv::freshDir(QStringLiteral("whole-link"));
    testenv::writeFile(dir + QStringLiteral("/real.json"), "{}");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/real.json"), dir + QStringLiteral("/store.json")));
    ASSERT_TRUE(WholeFile::replace(dir + QStringLiteral("/store.json"), "{\"a\":1}"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/store.json")).isSymLink());
    EXPECT_EQ(testenv::readFile(dir + QStringLiteral("/real.json")), "{\"a\":1}");
}

TEST(WholeFileTest, FilesKeptAsideInTheSameSecondAllStay)
{
    const QString dir = testenv::freshDir(QStringLiteral("whole-aside"));
    const QString path = dir + QStringLiteral("/defaults.json");
    const QDateTime at(QDate(2026, 3, 2), QTime(10, 0, 0));
    QStringList kept;
    for (const QByteArray &bad : {QByteArray("{bad one"), QByteArray("{bad two"), QByteArray("{bad three")}) {
        testenv::writeFile(path, bad);
        const auto aside = WholeFile::keepAside(path, at);
        ASSERT_TRUE(aside) << aside.error().toStdString();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(testenv::readFile(*aside), bad);
        kept.append(*aside);
    }
    EXPECT_EQ(kept,
        (QStringList {path + QStringLiteral(".corrupt-20260302-100000"),
            path + QStringLiteral(".corrupt-20260302-100000-2"), path + QStringLiteral(".corrupt-20260302-100000-3")}));
    // Nothing to move is an error, not a success.
    EXPECT_FALSE(WholeFile::keepAside(path, at));
}

} // namespace
