#include "platform/files/file_source.h"
#include "platform/worker/worker_pool.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string path(const QString &p)
{
    return QFile::encodeName(p).toStdString();
}

} // namespace

// Whatever sits where a file is expected, the reads neither wait nor take more than asked.
TEST(FileSource, OpensOnlyRegularFilesAndNeverWaits)
{
    FileSource &files = FileSource::system();
    const QString dir = testenv::freshDir(QStringLiteral("source"));
    testenv::writeFile(dir + QStringLiteral("/log.jsonl"), "0123456789");
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0600), 0);
    ASSERT_EQ(::symlink("log.jsonl", QFile::encodeName(dir + QStringLiteral("/link")).constData()), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(dir + QStringLiteral("/zero")).constData()), 0);

    const auto file = files.open(path(dir + QStringLiteral("/link")));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->stamp(), *files.stat(path(dir + QStringLiteral("/log.jsonl"))));
    char buffer[4];
    EXPECT_EQ(file->readAt(buffer, sizeof buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file->readAt(buffer, sizeof buffer, 10), 0);

    for (const char *name : {"/fifo", "/zero", "/missing", ""}) {
        EXPECT_FALSE(files.open(path(dir + QLatin1String(name)))) << name;
        EXPECT_FALSE(files.stat(path(dir + QLatin1String(name)))) << name;
    }

    // Small files whole, within their limit; nothing for anything larger or not a file.
    EXPECT_EQ(files.readSmall(path(dir + QStringLiteral("/log.jsonl")), 10), "0123456789");
    EXPECT_FALSE(files.readSmall(path(dir + QStringLiteral("/log.jsonl")), 9));
    EXPECT_FALSE(files.readSmall(path(dir + QStringLiteral("/fifo")), 100));
    EXPECT_FALSE(files.readSmall(path(dir + QStringLiteral("/zero")), 100));
}

// The walk finds files below a folder, hidden entries left out, and never follows a link into a
// folder (a link back up would never end).
TEST(FileSource, WalksFoldersButNotLinksToThem)
{
    FileSource &files = FileSource::system();
    const QString dir = testenv::freshDir(QStringLiteral("walk"));
    testenv::writeFile(dir + QStringLiteral("/a.jsonl"), "a");
    testenv::writeFile(dir + QStringLiteral("/2026/03/b.jsonl"), "b");
    testenv::writeFile(dir + QStringLiteral("/.hidden/c.jsonl"), "c");
    testenv::writeFile(dir + QStringLiteral("/.d.jsonl"), "d");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dir).constData(), QFile::encodeName(dir + QStringLiteral("/up")).constData()), 0);

    std::set<std::string> found;
    FileTree::walk(files, path(dir), [&](const std::string &p, std::string_view name) {
        EXPECT_TRUE(p.ends_with(std::string(name)));
        found.insert(p.substr(path(dir).size()));
    });
    EXPECT_EQ(found, (std::set<std::string> {"/a.jsonl", "/2026/03/b.jsonl", "/up"}));

    bool listed = false;
    EXPECT_FALSE(files.list(path(dir + QStringLiteral("/missing")), [&](std::string_view, bool) { listed = true; }));
    EXPECT_FALSE(files.list(path(dir + QStringLiteral("/a.jsonl")), [&](std::string_view, bool) { listed = true; }));
    EXPECT_FALSE(listed);
}

TEST(WorkerPool, RunsEveryJobOnceOnAtMostTheThreadsAsked)
{
    for (const int threads : {1, 3, 8}) {
        std::vector<std::atomic<int>> runs(100);
        std::mutex mutex;
        std::set<int> workers;
        WorkerPool::run(threads, runs.size(), [&](size_t i, int worker) {
            ++runs[i];
            const std::lock_guard lock(mutex);
            workers.insert(worker);
        });
        EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto &n) { return n == 1; })) << threads;
        EXPECT_TRUE(!workers.empty() && *workers.begin() >= 0 && *workers.rbegin() < threads) << threads;
    }
    // Fewer jobs than threads: no thread without a job, and none at all for no jobs.
    std::mutex mutex;
    std::set<int> workers;
    WorkerPool::run(8, 2, [&](size_t, int worker) {
        const std::lock_guard lock(mutex);
        workers.insert(worker);
    });
    EXPECT_LE(*workers.rbegin(), 1);
    int ran = 0;
    WorkerPool::run(4, 0, [&](size_t, int) { ++ran; });
    EXPECT_EQ(ran, 0);
}
