#include "platform/files/whole_file.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The app's own file is replaced whatever its mode; another program's keeps its mode, and one
// its owner made read-only, or that is no regular file, stays as it is.
TEST(WholeFileTest, AnotherProgramsFileKeepsItsModeAndIsNeverForcedOpen)
{
    struct Case
    {
        const char *name;
        WholeFile::Owner owner;
        mode_t mode;
        bool fifo;
        bool written;
    };
    const Case cases[] = {
        {"app, read-only", WholeFile::Owner::app, 0444, false, true},
        {"someone else, 0640", WholeFile::Owner::someoneElse, 0640, false, true},
        {"someone else, read-only", WholeFile::Owner::someoneElse, 0444, false, false},
        {"someone else, a pipe", WholeFile::Owner::someoneElse, 0644, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Root may write any file, its owner's read-only one too.
        if (::geteuid() == 0 && c.mode == 0444 && !c.written)
            continue;
        const QString path = testenv::freshDir(QStringLiteral("whole-owner")) + QStringLiteral("/settings.json");
        const QByteArray native = QFile::encodeName(path);
        if (c.fifo)
            ASSERT_EQ(::mkfifo(native.constData(), c.mode), 0);
        else
            testenv::writeFile(path, "{}");
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        EXPECT_EQ(bool(WholeFile::replace(path, "{\"a\":1}", c.owner)), c.written);
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(S_ISFIFO(st.st_mode), c.fifo);
        if (!c.fifo) {
            EXPECT_EQ(testenv::readFile(path), c.written ? QByteArray("{\"a\":1}") : QByteArray("{}"));
        }
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
    }
}

// A new file takes the first name nothing holds, never writing over or through what is there.
TEST(WholeFileTest, ANewFileTakesTheFirstFreeName)
{
    const QString dir = testenv::freshDir(QStringLiteral("whole-new"));
    testenv::writeFile(dir + QStringLiteral("/card.png"), "mine");
    QDir().mkpath(dir + QStringLiteral("/card 2.png"));
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/nowhere"), dir + QStringLiteral("/card 3.png")));
    const QString skipped = dir + QStringLiteral("/card 4.png");
    const auto skip = [&skipped](const QString &path) { return path == skipped; };

    const Result<QString> written
        = WholeFile::writeNew(dir, QStringLiteral("card"), QStringLiteral("png"), "new", skip);
    ASSERT_TRUE(written) << written.error().toStdString();
    EXPECT_EQ(*written, dir + QStringLiteral("/card 5.png"));
    EXPECT_EQ(testenv::readFile(*written), "new");
    EXPECT_EQ(testenv::readFile(dir + QStringLiteral("/card.png")), "mine");
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/nowhere"))) << "a link to nothing is not written through";
    EXPECT_FALSE(QFileInfo::exists(skipped));

    // A folder that takes no file says why, and nothing is left behind.
    EXPECT_FALSE(
        WholeFile::writeNew(dir + QStringLiteral("/missing"), QStringLiteral("card"), QStringLiteral("png"), "x"));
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

// The name the writer gives a save's temporary beside name.
QString temporaryOf(const QString &name, const char *random)
{
    return u'.' + name + QStringLiteral(".velmora-save-") + QLatin1String(random);
}

TEST(WholeFileTest, OnlyTheStoresOwnStaleTemporariesAreRemoved)
{
    const QString dir = testenv::freshDir(QStringLiteral("whole-leftovers"));
    const QString store = dir + QStringLiteral("/tasks.json");
    testenv::writeFile(store, "[]");
    struct Entry
    {
        QString name;
        bool old;
        bool removed;
    };
    const QList<Entry> entries {
        {temporaryOf(QStringLiteral("tasks.json"), "QwErT1"), true, true}, // a save cut short
        {temporaryOf(QStringLiteral("tasks.json"), "AsDfGh"), false, false}, // a save going on now
        {temporaryOf(QStringLiteral("notes.json"), "ZxCvBn"), true, false}, // another store's
        {temporaryOf(QStringLiteral("tasks.json"), "QwErTyU"), true, false}, // not the writer's pattern
        {temporaryOf(QStringLiteral("tasks.json"), "QwE-Ty"), true, false},
        {QStringLiteral("tasks.json.velmora-save-QwErTy"), true, false}, // not hidden
        // The user's own, whatever they look like.
        {QStringLiteral("tasks.json.backup"), true, false},
        {QStringLiteral("tasks.json.before"), true, false},
        {QStringLiteral("tasks.json.QwErTy"), true, false},
        {QStringLiteral(".tasks.json.swp"), true, false},
        {QStringLiteral("tasks.json.corrupt-20260302-100000"), true, false},
    };
    for (const Entry &e : entries) {
        testenv::writeFile(dir + u'/' + e.name, "x");
        if (e.old)
            age(dir + u'/' + e.name);
    }
    // A link at a temporary's name goes nowhere near its target; a folder stays.
    testenv::writeFile(dir + QStringLiteral("/elsewhere/keep"), "mine");
    const QString link = dir + u'/' + temporaryOf(QStringLiteral("tasks.json"), "LiNkEd");
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/elsewhere/keep"), link));
    age(link);
    const QString folder = dir + u'/' + temporaryOf(QStringLiteral("tasks.json"), "FoLdEr");
    ASSERT_TRUE(QDir().mkpath(folder));
    age(folder);
    // Someone else's file in the folder (only root can stage it).
    const QString foreign = dir + u'/' + temporaryOf(QStringLiteral("tasks.json"), "NoTmIn");
    if (::geteuid() == 0) {
        testenv::writeFile(foreign, "x");
        age(foreign);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 4242, 4242), 0);
    }

    EXPECT_EQ(WholeFile::removeLeftovers(store), 1);
    for (const Entry &e : entries)
        EXPECT_EQ(QFileInfo::exists(dir + u'/' + e.name), !e.removed) << e.name.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo::exists(foreign), ::geteuid() == 0);
    EXPECT_EQ(testenv::readFile(dir + QStringLiteral("/elsewhere/keep")), "mine");
}

TEST(WholeFileTest, ASaveLeavesNoTemporaryWhetherItSucceedsOrFails)
{
    const QString dir = testenv::freshDir(QStringLiteral("whole-temporary"));
    const QString store = dir + QStringLiteral("/notes.json");
    ASSERT_TRUE(WholeFile::replace(store, "[1]"));
    ASSERT_TRUE(WholeFile::replace(store, "[2]"));
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("notes.json")});
    EXPECT_EQ(testenv::readFile(store), "[2]");
    // A disk that fills up part way.
    EXPECT_FALSE(writeWithFileSizeLimit(store, QByteArray(64, 'x'), 4));
    EXPECT_EQ(testenv::readFile(store), "[2]");
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 1);
}

TEST(WholeFileTest, AStoreLinkedIntoAnotherFolderIsWrittenThroughAndThatFolderIsNeverSwept)
{
    // The user keeps their tasks in a synced folder, the store is a link to it.
    const QString dir = testenv::freshDir(QStringLiteral("whole-leftovers-link"));
    const QString real = dir + QStringLiteral("/synced/tasks-real.json");
    testenv::writeFile(real, "[]");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/app")));
    ASSERT_TRUE(QFile::link(real, dir + QStringLiteral("/app/tasks.json")));
    const QStringList theirs {QStringLiteral("tasks-real.json.backup"), QStringLiteral("tasks-real.json.QwErTy"),
        temporaryOf(QStringLiteral("tasks-real.json"), "QwErTy"), temporaryOf(QStringLiteral("tasks.json"), "QwErTy")};
    for (const QString &name : theirs) {
        testenv::writeFile(dir + QStringLiteral("/synced/") + name, "x");
        age(dir + QStringLiteral("/synced/") + name);
    }
    const QString own = dir + QStringLiteral("/app/") + temporaryOf(QStringLiteral("tasks.json"), "CuTsHo");
    testenv::writeFile(own, "x");
    age(own);

    EXPECT_EQ(WholeFile::removeLeftovers(dir + QStringLiteral("/app/tasks.json")), 1);
    EXPECT_FALSE(QFileInfo::exists(own));
    for (const QString &name : theirs)
        EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/synced/") + name)) << name.toStdString();
    ASSERT_TRUE(WholeFile::replace(dir + QStringLiteral("/app/tasks.json"), "[1]"));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/app/tasks.json")).isSymLink());
    EXPECT_EQ(testenv::readFile(real), "[1]");
}

// A save's one-step replacement: the new content goes in place by one exchange, and what that
// displaced is told from the file the save looked at, and read, put back or kept, never lost.
TEST(WholeFileTest, AReplacementExchangesSoWhatItDisplacedCanBePutBackOrKept)
{
    using Placed = WholeFile::Replacement::Placed;
    const QString dir = testenv::freshDir(QStringLiteral("whole-exchange"));
    const QString path = dir + QStringLiteral("/tasks.json");
    const QDateTime at(QDate(2026, 3, 2), QTime(10, 0));
    const auto entries
        = [&] { return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };
    // Another program writes the file as such programs do: a temporary renamed over it.
    const auto theirs = [&](const QByteArray &bytes) {
        testenv::writeFile(dir + QStringLiteral("/theirs.tmp"), bytes);
        ASSERT_EQ(::rename(QFile::encodeName(dir + QStringLiteral("/theirs.tmp")).constData(),
                      QFile::encodeName(path).constData()),
            0);
    };
    {
        SCOPED_TRACE("nothing there: put in place");
        Result<WholeFile::Replacement> next = WholeFile::Replacement::write(path, "[1]");
        ASSERT_TRUE(next);
        EXPECT_EQ(next.value().place().value(), Placed::intoEmpty);
        EXPECT_EQ(testenv::readFile(path), "[1]");
        EXPECT_EQ(WholeFile::stampAt(path), next->written()) << "the stamp is the file written's";
    }
    {
        SCOPED_TRACE("the file the save looked at: displaced, and removed");
        const std::optional<WholeFile::Stamp> looked = WholeFile::stampAt(path);
        Result<WholeFile::Replacement> next = WholeFile::Replacement::write(path, "[2]");
        ASSERT_TRUE(next);
        EXPECT_EQ(next.value().place().value(), Placed::exchanged);
        EXPECT_EQ(next->displacedStamp(), looked);
        next.value().removeDisplaced();
        EXPECT_EQ(testenv::readFile(path), "[2]");
    }
    EXPECT_EQ(entries(), QStringList {QStringLiteral("tasks.json")});
    {
        SCOPED_TRACE("another program's file, come after the look: put back at once, and read");
        const std::optional<WholeFile::Stamp> looked = WholeFile::stampAt(path);
        Result<WholeFile::Replacement> next = WholeFile::Replacement::write(path, "[3]");
        ASSERT_TRUE(next);
        theirs("theirs");
        EXPECT_EQ(next.value().place().value(), Placed::exchanged);
        EXPECT_NE(next->displacedStamp(), looked);
        const WholeFile::Opened displaced = next->openDisplaced(1024);
        EXPECT_EQ(next.value().putBack().value(), true);
        EXPECT_EQ(testenv::readFile(path), "theirs");
        EXPECT_EQ(WholeFile::read(displaced, 1024).bytes, "theirs");
    }
    EXPECT_EQ(entries(), QStringList {QStringLiteral("tasks.json")}) << "what was written goes with the replacement";
    {
        SCOPED_TRACE("and a newer one in the moment before it was put back: in place, the other kept aside");
        Result<WholeFile::Replacement> next = WholeFile::Replacement::write(path, "[4]");
        ASSERT_TRUE(next);
        EXPECT_EQ(next.value().place().value(), Placed::exchanged);
        theirs("newest");
        EXPECT_EQ(next.value().putBack().value(), false) << "the newest came back, not what was written";
        EXPECT_EQ(next.value().place().value(), Placed::exchanged);
        const Result<QString> aside = next.value().keepAside(at);
        ASSERT_TRUE(aside);
        EXPECT_EQ(*aside, path + QStringLiteral(".corrupt-20260302-100000"));
        EXPECT_EQ(testenv::readFile(*aside), "theirs");
        EXPECT_EQ(testenv::readFile(path), "newest");
    }
    EXPECT_EQ(
        entries(), (QStringList {QStringLiteral("tasks.json"), QStringLiteral("tasks.json.corrupt-20260302-100000")}));
    {
        SCOPED_TRACE("a link displaced is not read through, and goes back as it was");
        Result<WholeFile::Replacement> next = WholeFile::Replacement::write(path, "[5]");
        ASSERT_TRUE(next);
        testenv::writeFile(dir + QStringLiteral("/elsewhere"), "the user's");
        ASSERT_TRUE(QFile::link(dir + QStringLiteral("/elsewhere"), dir + QStringLiteral("/theirs.tmp")));
        ASSERT_EQ(::rename(QFile::encodeName(dir + QStringLiteral("/theirs.tmp")).constData(),
                      QFile::encodeName(path).constData()),
            0);
        EXPECT_EQ(next.value().place().value(), Placed::exchanged);
        EXPECT_EQ(next->openDisplaced(1024).outcome, WholeFile::Outcome::refused);
        EXPECT_EQ(next.value().putBack().value(), true);
        EXPECT_TRUE(QFileInfo(path).isSymLink());
        EXPECT_EQ(testenv::readFile(dir + QStringLiteral("/elsewhere")), "the user's");
    }
}

} // namespace
