#include "support/child_process.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Every store meets a broken file system: a full disk, a read-only folder, its file replaced by
// a folder, its file a symbolic link, a 100 MB file and text that is not UTF-8, a pipe, a link to
// a device, a sparse file of gigabytes and the temporaries of saves cut short. The writer never
// crashes nor blocks, keeps the last good state where there is one, and a later start loads.
namespace {

struct StoreFile
{
    const char *kind;
    const char *file; // the store's file inside its folder
};

const StoreFile kStores[] = {{"tasks", "tasks.json"}, {"notes", "notes.json"}, {"shelf", "shelf.json"},
    {"calc-history", "settings.json"}, {"defaults", "settings.json"}, {"recap-history", "wrapped-history.json"},
    {"cursor-mileage", "cursor-mileage.json"}, {"screen-time", "screentime/2026-03-02.json"},
    {"hook-events", "claude-events.jsonl"}};

struct Outcome
{
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString out;
};

// A store's reader needs a few megabytes: one that reads a file whole, whatever its size, runs
// out of this long before the machine does.
constexpr rlim_t kWriterMemory = rlim_t(768) << 20;

Outcome run(const QString &program, const QStringList &args, int waitMs = 120000)
{
    testenv::ChildProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setChildProcessModifier([] {
        const rlimit limit {kWriterMemory, kWriterMemory};
        ::setrlimit(RLIMIT_DATA, &limit);
    });
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished();
        r.out = QStringLiteral("still running after %1 ms").arg(waitMs);
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

// The store's own report after a fresh load: its generation, or -1.
int generation(const Outcome &read)
{
    const auto m = QRegularExpression(QStringLiteral("^generation (\\d+)$"), QRegularExpression::MultilineOption)
                       .match(read.out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

Outcome writer(const StoreFile &s, const QString &dir, const QStringList &mode, int waitMs = 120000)
{
    return run(QStringLiteral(VELMORA_STORE_WRITER), QStringList {QString::fromLatin1(s.kind), dir} + mode, waitMs);
}

// Runs the shell script in a mount namespace of its own; nothing when this system refuses one.
std::optional<Outcome> inOwnMounts(const QString &script)
{
    static const bool possible
        = run(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")}).exitCode == 0;
    if (!possible)
        return std::nullopt;
    return run(QStringLiteral("unshare"),
        {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
            QStringLiteral("-ec"), script});
}

QString quoted(const QString &s)
{
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

class StoreFaultTest : public ::testing::TestWithParam<StoreFile>
{
protected:
    void SetUp() override
    {
        dir = testenv::freshDir(QStringLiteral("fault-") + QString::fromLatin1(GetParam().kind));
        path = dir + QLatin1Char('/') + QString::fromLatin1(GetParam().file);
        // A good state to keep: three generations saved.
        const Outcome saved = writer(GetParam(), dir, {QStringLiteral("save"), QStringLiteral("3")});
        ASSERT_EQ(saved.exitCode, 0) << saved.out.toStdString();
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    // The writer's save and a fresh read, both inside the set-up of the script.
    std::optional<Outcome> saveAndReadUnder(const QString &setUp)
    {
        const QString w = quoted(QStringLiteral(VELMORA_STORE_WRITER)) + u' ' + QString::fromLatin1(GetParam().kind)
            + u' ' + quoted(dir);
        return inOwnMounts(setUp + QStringLiteral("\n") + w + QStringLiteral(" save 1 || echo \"writer failed $?\"\n")
            + w + QStringLiteral(" read\n"));
    }

    QString dir;
    QString path;
};

TEST_P(StoreFaultTest, AFullDiskKeepsTheLastGoodState)
{
    // A small file system over the folder, holding the store and filled to the last block.
    const auto r = saveAndReadUnder(QStringLiteral("keep=%1.kept\nmkdir -p \"$keep\"\ncp -a %1/. \"$keep\"\n"
                                                   "mount -t tmpfs -o size=256k tmpfs %1\ncp -a \"$keep\"/. %1\n"
                                                   "dd if=/dev/zero of=%1/.filler bs=4k 2>/dev/null || true\n")
                                        .arg(quoted(dir)));
    if (!r)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_FALSE(r->out.contains(QLatin1String("writer failed"))) << r->out.toStdString();
    // An appended event line may still fit in the file's last block; it lands whole or not at all.
    if (qstrcmp(GetParam().kind, "hook-events") == 0)
        EXPECT_TRUE(generation(*r) == 3 || generation(*r) == 4) << r->out.toStdString();
    else
        EXPECT_EQ(generation(*r), 3) << r->out.toStdString();
    EXPECT_FALSE(r->out.contains(QLatin1String("aside "))) << r->out.toStdString();
}

TEST_P(StoreFaultTest, AReadOnlyFolderKeepsTheLastGoodState)
{
    const auto r
        = saveAndReadUnder(QStringLiteral("mount --bind %1 %1\nmount -o remount,bind,ro %1\n").arg(quoted(dir)));
    if (!r)
        GTEST_SKIP() << "no mount namespace here";
    EXPECT_FALSE(r->out.contains(QLatin1String("writer failed"))) << r->out.toStdString();
    EXPECT_EQ(generation(*r), 3) << r->out.toStdString();
    EXPECT_FALSE(r->out.contains(QLatin1String("aside "))) << r->out.toStdString();
}

TEST_P(StoreFaultTest, AFolderInPlaceOfTheFileKeepsItsContent)
{
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
    const Outcome saved = writer(GetParam(), dir, {QStringLiteral("save"), QStringLiteral("1")});
    EXPECT_EQ(saved.status, QProcess::NormalExit) << saved.out.toStdString();
    EXPECT_EQ(saved.exitCode, 0) << saved.out.toStdString();
    const Outcome read = writer(GetParam(), dir, {QStringLiteral("read")});
    EXPECT_EQ(read.status, QProcess::NormalExit) << read.out.toStdString();
    // Left where it is, or kept aside whole as any unreadable store file is.
    const QFileInfo store(path);
    const QStringList aside
        = store.dir().entryList({store.fileName() + QStringLiteral(".corrupt-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir()
        || (aside.size() == 1 && QFileInfo(store.dir().filePath(aside.first()) + QStringLiteral("/inside")).isDir()))
        << read.out.toStdString();
}

TEST_P(StoreFaultTest, ALinkedFileIsWrittenThroughTheLink)
{
    // The file lives elsewhere (a folder of the user's own files) and the store's name links to it.
    const QString elsewhere = testenv::freshDir(QStringLiteral("fault-target")) + QStringLiteral("/real.json");
    ASSERT_TRUE(QFile::rename(path, elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    const Outcome saved = writer(GetParam(), dir, {QStringLiteral("save"), QStringLiteral("1")});
    ASSERT_EQ(saved.exitCode, 0) << saved.out.toStdString();
    EXPECT_EQ(generation(writer(GetParam(), dir, {QStringLiteral("read")})), 4);
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the link was replaced by a file";
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), elsewhere);
}

TEST_P(StoreFaultTest, AHugeOrUndecodableFileNeitherCrashesNorBlocksSaving)
{
    QByteArray original = testenv::readFile(path);
    // Not UTF-8 inside the first string.
    QByteArray notUtf8 = original;
    notUtf8.insert(notUtf8.indexOf('"') + 1, "\xff\xfe\xc3(");
    // 100 MB: the store's text followed by blanks (a sparse file, cheap on disk).
    const auto huge = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(original);
        ASSERT_TRUE(f.resize(100 * 1024 * 1024));
    };
    for (const char *what : {"not utf-8", "100 MB"}) {
        SCOPED_TRACE(what);
        if (qstrcmp(what, "100 MB") == 0)
            huge();
        else
            testenv::writeFile(path, notUtf8);
        const Outcome read = writer(GetParam(), dir, {QStringLiteral("read")});
        ASSERT_EQ(read.status, QProcess::NormalExit) << read.out.toStdString();
        ASSERT_EQ(read.exitCode, 0) << read.out.toStdString();
        // Loaded whole or kept aside; a save afterwards lands and loads.
        const int before = generation(read);
        const Outcome saved = writer(GetParam(), dir, {QStringLiteral("save"), QStringLiteral("1")});
        ASSERT_EQ(saved.exitCode, 0) << saved.out.toStdString();
        // The events file has no state of its own to load: its reader is fuzzed instead.
        if (qstrcmp(GetParam().kind, "hook-events") == 0)
            continue;
        const int after = generation(writer(GetParam(), dir, {QStringLiteral("read")}));
        EXPECT_EQ(after, std::max(before, 0) + 1);
        original = testenv::readFile(path);
    }
}

TEST_P(StoreFaultTest, APipeADeviceOrAHugeFileIsKeptAsideUnread)
{
    // The hook's own shell appends to the events file; the app's reader has its own test.
    if (qstrcmp(GetParam().kind, "hook-events") == 0)
        GTEST_SKIP() << "no store to load";
    const QByteArray native = QFile::encodeName(path);
    const struct
    {
        const char *what;
        std::function<void()> make;
        std::function<bool(const QFileInfo &)> isIt; // the thing kept aside is still that
    } cases[] = {
        {"a pipe without a writer", [&] { ASSERT_EQ(::mkfifo(native.constData(), 0600), 0); },
            [](const QFileInfo &f) {
                struct stat st
                {
                };
                return ::lstat(QFile::encodeName(f.filePath()).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
            }},
        {"a link to a device that never ends", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
            [](const QFileInfo &f) { return f.isSymLink() && f.symLinkTarget() == QLatin1String("/dev/zero"); }},
        {"a sparse file of 2 GiB",
            [&] {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_TRUE(f.resize(qint64(2) << 30));
            },
            [](const QFileInfo &f) { return f.isFile() && f.size() == qint64(2) << 30; }},
    };
    const QFileInfo store(path);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QFile::remove(path));
        for (const QString &aside : store.dir().entryList({store.fileName() + QStringLiteral(".corrupt-*")},
                 QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            ASSERT_TRUE(QFile::remove(store.dir().filePath(aside)));
        c.make();
        // A start neither blocks nor runs out of memory; the store starts empty and saves.
        const Outcome read = writer(GetParam(), dir, {QStringLiteral("read")}, 30000);
        ASSERT_EQ(read.status, QProcess::NormalExit) << read.out.toStdString();
        ASSERT_EQ(read.exitCode, 0) << read.out.toStdString();
        const Outcome saved = writer(GetParam(), dir, {QStringLiteral("save"), QStringLiteral("1")}, 30000);
        ASSERT_EQ(saved.exitCode, 0) << saved.out.toStdString();
        EXPECT_EQ(generation(writer(GetParam(), dir, {QStringLiteral("read")}, 30000)), 1);
        EXPECT_TRUE(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        // What was there is kept aside as it was, never read nor written through.
        const QStringList aside = store.dir().entryList(
            {store.fileName() + QStringLiteral(".corrupt-*")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        ASSERT_EQ(aside.size(), 1) << aside.join(u' ').toStdString();
        EXPECT_TRUE(c.isIt(QFileInfo(store.dir().filePath(aside.first()))));
    }
}

TEST_P(StoreFaultTest, AStartRemovesTheTemporariesOfSavesCutShort)
{
    if (qstrcmp(GetParam().kind, "hook-events") == 0)
        GTEST_SKIP() << "appended in place, no temporaries";
    const QFileInfo store(path);
    // A save's temporary sits beside the store as ".<name>.velmora-save-" and six characters.
    const auto temporary = [&](const char *random) {
        return store.dir().filePath(u'.' + store.fileName() + QStringLiteral(".velmora-save-") + QLatin1String(random));
    };
    const auto plant = [&](const QString &file, int ageSeconds) {
        testenv::writeFile(file, "{\"half\":");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    plant(temporary("KiLl3d"), 3600);
    plant(temporary("SaViNg"), 0); // another process saving right now
    plant(path + QStringLiteral(".n0tOur"), 3600);
    plant(path + QStringLiteral(".backup"), 3600); // the user's own
    const Outcome saved = writer(GetParam(), dir, {QStringLiteral("save"), QStringLiteral("1")});
    ASSERT_EQ(saved.exitCode, 0) << saved.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(temporary("KiLl3d")));
    EXPECT_TRUE(QFileInfo::exists(temporary("SaViNg")));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".n0tOur")));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".backup")));
    EXPECT_EQ(generation(writer(GetParam(), dir, {QStringLiteral("read")})), 4);
}

// A line the process writes, waited for; false when it ends or stays silent.
bool waitForLine(QProcess &p, const QByteArray &expected)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(30000))
            return false;
    return p.readLine().trimmed() == expected;
}

// One home on two displays: two copies of the app, each with the store loaded, save in turn.
// The file ends with what both saved, and with what was there before.
TEST_P(StoreFaultTest, TwoCopiesSavingInTurnKeepWhatEachSaved)
{
    const auto count = [&] {
        const Outcome read = writer(GetParam(), dir, {QStringLiteral("count")});
        const auto m
            = QRegularExpression(QStringLiteral("^count (\\d+)$"), QRegularExpression::MultilineOption).match(read.out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int before = count();
    ASSERT_GE(before, 0);
    testenv::ChildProcess copies[2];
    for (QProcess &copy : copies) {
        copy.start(
            QStringLiteral(VELMORA_STORE_WRITER), {QString::fromLatin1(GetParam().kind), dir, QStringLiteral("turns")});
        ASSERT_TRUE(copy.waitForStarted());
    }
    // Both have loaded before either saves.
    for (QProcess &copy : copies)
        ASSERT_TRUE(waitForLine(copy, "ready")) << copy.readAllStandardError().toStdString();
    constexpr int kTurns = 3;
    for (int turn = 1; turn <= kTurns; ++turn)
        for (QProcess &copy : copies) {
            copy.write("\n");
            ASSERT_TRUE(waitForLine(copy, "saved " + QByteArray::number(turn)))
                << copy.readAllStandardError().toStdString();
        }
    for (QProcess &copy : copies) {
        copy.closeWriteChannel();
        ASSERT_TRUE(copy.waitForFinished(30000));
        EXPECT_EQ(copy.exitCode(), 0);
    }
    EXPECT_EQ(count(), before + 2 * kTurns);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreFaultTest, ::testing::ValuesIn(kStores), [](const auto &param) {
    std::string name = param.param.kind;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

} // namespace
