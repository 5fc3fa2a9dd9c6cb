#include "platform/files/whole_file.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Readable failures: the lists as text.
void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace WholeFile {
void PrintTo(Outcome outcome, std::ostream *os)
{
    static const char *const names[] = {"opened", "missing", "refused", "tooLarge", "failed"};
    *os << names[int(outcome)];
}
} // namespace WholeFile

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

// What may sit at a path the app reads: each case makes it and says what reading gives. None
// may block (a pipe without a writer) or read more than the limit (a device that never ends, a
// sparse file of gigabytes).
TEST(WholeFileTest, OnlyARegularFileWithinTheLimitIsRead)
{
    const QString dir = testenv::freshDir(QStringLiteral("whole-read"));
    constexpr qint64 kLimit = 64;
    using WholeFile::Outcome;
    const struct
    {
        const char *what;
        std::function<void(const QString &)> make;
        Outcome outcome;
        QByteArray bytes;
    } cases[] = {
        {"a small file", [](const QString &p) { testenv::writeFile(p, "[1,2]"); }, Outcome::opened, "[1,2]"},
        {"an empty file", [](const QString &p) { testenv::writeFile(p, ""); }, Outcome::opened, ""},
        {"a file just at the limit", [](const QString &p) { testenv::writeFile(p, QByteArray(kLimit, 'x')); },
            Outcome::opened, QByteArray(kLimit, 'x')},
        {"a link to a file",
            [&](const QString &p) {
                testenv::writeFile(dir + QStringLiteral("/target"), "{}");
                ASSERT_TRUE(QFile::link(dir + QStringLiteral("/target"), p));
            },
            Outcome::opened, "{}"},
        {"nothing", [](const QString &) {}, Outcome::missing, {}},
        {"a link to nothing", [&](const QString &p) { ASSERT_TRUE(QFile::link(dir + QStringLiteral("/gone"), p)); },
            Outcome::missing, {}},
        {"a byte over the limit", [](const QString &p) { testenv::writeFile(p, QByteArray(kLimit + 1, 'x')); },
            Outcome::tooLarge, {}},
        {"a sparse file of 2 GiB",
            [](const QString &p) {
                QFile f(p);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_TRUE(f.resize(qint64(2) << 30));
            },
            Outcome::tooLarge, {}},
        {"a pipe without a writer",
            [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, Outcome::refused,
            {}},
        {"a link to a device that never ends",
            [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }, Outcome::refused, {}},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }, Outcome::failed, {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir + QStringLiteral("/file-%1.json").arg(n++);
        c.make(path);
        const WholeFile::Read read = WholeFile::read(path, kLimit);
        EXPECT_EQ(read.outcome, c.outcome) << read.error.toStdString();
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(read.error.isEmpty(), c.outcome == Outcome::opened || c.outcome == Outcome::missing);
        // Opened for reading and writing (as the events file is locked): the same answer.
        if (c.outcome != Outcome::tooLarge) {
            EXPECT_EQ(WholeFile::open(path, kLimit, WholeFile::Access::readWrite).outcome, c.outcome);
        }
    }
}

TEST(WholeFileTest, AFileLongerThanItsSizeSaysStopsAtTheLimit)
{
    // A kernel file reports no size but has content: the reading itself stops past the limit,
    // as it does for a file that grows while it is read.
    const WholeFile::Read status = WholeFile::read(QStringLiteral("/proc/self/status"), 100);
    EXPECT_EQ(status.outcome, WholeFile::Outcome::tooLarge);
    EXPECT_TRUE(status.bytes.isEmpty());
    EXPECT_TRUE(WholeFile::read(QStringLiteral("/proc/self/status"), 1 << 20));
}

// Ages an entry (a link itself, not its target) as if last written two minutes ago.
void age(const QString &path)
{
    const timespec then {::time(nullptr) - 120, 0};
    const timespec times[2] {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(WholeFileTest, OnlyTheStoresOwnStaleTemporariesAreRemoved)
{
    const QString dir = testenv::freshDir(QStringLiteral("whole-leftovers"));
    const QString store = dir + QStringLiteral("/tasks.json");
    testenv::writeFile(store, "[]");
    // A temporary named by the same generator the writer uses, left behind.
    QTemporaryFile real(store);
    real.setAutoRemove(false);
    ASSERT_TRUE(real.open());
    const QString left = real.fileName();
    real.close();
    ASSERT_TRUE(left.startsWith(store + u'.')) << left.toStdString();
    age(left);
    const auto plant = [&](const QString &name, bool old) {
        testenv::writeFile(dir + u'/' + name, "x");
        if (old)
            age(dir + u'/' + name);
    };
    plant(QStringLiteral("tasks.json.QwErTy"), true);
    plant(QStringLiteral("tasks.json.AsDfGh"), false); // a save going on now
    plant(QStringLiteral("notes.json.ZxCvBn"), true); // another store's
    plant(QStringLiteral("tasks.json.Qw3rTy"), true); // not the writer's pattern
    plant(QStringLiteral("tasks.json.QwErTyU"), true);
    plant(QStringLiteral("tasks.json.corrupt-20260302-100000"), true);
    // A link at a temporary's name goes nowhere near its target; a folder stays.
    testenv::writeFile(dir + QStringLiteral("/elsewhere/keep"), "mine");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/elsewhere/keep"), dir + QStringLiteral("/tasks.json.LiNkEd")));
    age(dir + QStringLiteral("/tasks.json.LiNkEd"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/tasks.json.FoLdEr")));
    age(dir + QStringLiteral("/tasks.json.FoLdEr"));
    // Someone else's file in the folder (only root can stage it).
    const bool foreign = ::geteuid() == 0;
    if (foreign) {
        plant(QStringLiteral("tasks.json.NoTmIn"), true);
        ASSERT_EQ(::chown(QFile::encodeName(dir + QStringLiteral("/tasks.json.NoTmIn")).constData(), 4242, 4242), 0);
    }

    EXPECT_EQ(WholeFile::removeLeftovers(store), 2);
    QStringList expected {QStringLiteral("elsewhere"), QStringLiteral("notes.json.ZxCvBn"),
        QStringLiteral("tasks.json"), QStringLiteral("tasks.json.AsDfGh"), QStringLiteral("tasks.json.FoLdEr"),
        QStringLiteral("tasks.json.LiNkEd"), QStringLiteral("tasks.json.Qw3rTy"), QStringLiteral("tasks.json.QwErTyU"),
        QStringLiteral("tasks.json.corrupt-20260302-100000")};
    if (foreign)
        expected << QStringLiteral("tasks.json.NoTmIn");
    expected.sort();
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        expected);
    EXPECT_EQ(testenv::readFile(dir + QStringLiteral("/elsewhere/keep")), "mine");
}

TEST(WholeFileTest, ALinkedStoresTemporariesAreRemovedBesideItsFile)
{
    // The writer saves beside the file the link names, so that is where its leftovers lie.
    const QString dir = testenv::freshDir(QStringLiteral("whole-leftovers-link"));
    testenv::writeFile(dir + QStringLiteral("/real/tasks-real.json"), "[]");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/real/tasks-real.json"), dir + QStringLiteral("/tasks.json")));
    testenv::writeFile(dir + QStringLiteral("/real/tasks-real.json.QwErTy"), "x");
    age(dir + QStringLiteral("/real/tasks-real.json.QwErTy"));
    EXPECT_EQ(WholeFile::removeLeftovers(dir + QStringLiteral("/tasks.json")), 1);
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/real/tasks-real.json.QwErTy")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/real/tasks-real.json")));
}

} // namespace
