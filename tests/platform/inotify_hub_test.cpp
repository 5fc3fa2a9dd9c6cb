// The app's one inotify instance: every watch shares it, refused watches fall back to looking on
// a timer, and watching resumes when the system allows it again.
#include "platform/files/folder_watch.h"
#include "platform/files/inotify_folder_watch.h"
#include "platform/files/inotify_hub.h"
#include "platform/files/linux_file_watch.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using testenv::waitUntil;

QString linkOf(const QString &path)
{
    char target[256] = {};
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    return n > 0 ? QString::fromLocal8Bit(target, n) : QString();
}

// The process's open inotify instances, as the kernel counts them against the user's limit.
int countInotify()
{
    int count = 0;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot))
        if (linkOf(QStringLiteral("/proc/self/fd/") + fd) == QLatin1String("anon_inode:inotify"))
            ++count;
    return count;
}

void touch(const QString &path)
{
    testenv::writeFile(path, "x");
}

struct RefusalScope
{
    RefusalScope(bool instance, bool watches) { InotifyHub::setRefusingForTesting(instance, watches); }
    ~RefusalScope() { InotifyHub::setRefusingForTesting(false, false); }
};

TEST(InotifyHubTest, EveryWatchInTheAppSharesOneInstance)
{
    const QString dir = testenv::freshDir(QStringLiteral("hub"));
    QList<std::shared_ptr<QObject>> watches;
    for (int i = 0; i < 4; ++i) {
        auto folder = std::make_shared<InotifyFolderWatch>();
        ASSERT_TRUE(folder->start(dir));
        watches.append(folder);
    }
    for (int i = 0; i < 3; ++i) {
        auto files = std::make_shared<LinuxFileWatch>();
        ASSERT_TRUE(files->watchFolder(dir));
        watches.append(files);
    }
    EXPECT_EQ(countInotify(), 1);
    EXPECT_EQ(InotifyHub::shared().subscriptionCount(), 7);
    watches.clear();
    EXPECT_EQ(InotifyHub::shared().subscriptionCount(), 0) << "each watch leaves the hub with its owner";
}

TEST(InotifyHubTest, WatchesOfOneFolderKeepTheirOwnEventsAndOutliveEachOther)
{
    const QString dir = testenv::freshDir(QStringLiteral("hub"));
    // One wants created entries, the other deleted ones: the kernel watch carries both.
    QObject receiver;
    QStringList created;
    QStringList deleted;
    const auto names = [](QStringList &into) {
        return [&into](const QList<InotifyHub::Event> &events) {
            for (const InotifyHub::Event &e : events)
                if (!e.name.isEmpty())
                    into << QString::fromUtf8(e.name);
        };
    };
    const InotifyHub::Added a = InotifyHub::shared().add(dir, IN_CREATE | IN_ONLYDIR, &receiver, names(created));
    const InotifyHub::Added b = InotifyHub::shared().add(dir, IN_DELETE | IN_ONLYDIR, &receiver, names(deleted));
    ASSERT_TRUE(a.ok() && b.ok());
    touch(dir + QStringLiteral("/one"));
    QFile::remove(dir + QStringLiteral("/one"));
    ASSERT_TRUE(waitUntil([&] { return !created.isEmpty() && !deleted.isEmpty(); }));
    EXPECT_EQ(created, QStringList {"one"});
    EXPECT_EQ(deleted, QStringList {"one"});

    // The first leaves; the second still hears, the first never again.
    InotifyHub::shared().remove(a.id);
    touch(dir + QStringLiteral("/two"));
    QFile::remove(dir + QStringLiteral("/two"));
    ASSERT_TRUE(waitUntil([&] { return deleted.size() == 2; }));
    // The kernel reports the creation before the deletion, and the hub hands events on in order.
    ASSERT_TRUE(testenv::drainQueued());
    EXPECT_EQ(created, QStringList {"one"});
    InotifyHub::shared().remove(b.id);
}

TEST(InotifyHubTest, AFolderWatchRefusedLooksOnATimerSaysSoAndWatchesAgainWhenAllowed)
{
    const QString dir = testenv::freshDir(QStringLiteral("hub"));
    for (const bool instance : {true, false}) {
        SCOPED_TRACE(instance ? "no instance to be had" : "no watch to be had");
        InotifyFolderWatch watch(nullptr, 40);
        QSignalSpy live(&watch, &FolderWatch::liveChanged);
        QSignalSpy looks(&watch, &FolderWatch::overflowed);
        QSignalSpy changed(&watch, &FolderWatch::changed);
        {
            RefusalScope refuse(instance, !instance);
            EXPECT_FALSE(watch.start(dir));
            EXPECT_FALSE(watch.isLive());
            ASSERT_EQ(live.count(), 1);
            EXPECT_FALSE(live.first().at(0).toBool());
            ASSERT_TRUE(waitUntil([&] { return looks.count() >= 2; })) << "the folder is looked at on the timer";
            EXPECT_TRUE(watch.isLive() == false);
        }
        ASSERT_TRUE(waitUntil([&] { return watch.isLive(); }));
        EXPECT_TRUE(live.last().at(0).toBool());
        const int before = int(looks.count());
        // Three retry periods on a timer started after the watch's: its looks would be due first.
        ASSERT_TRUE(testenv::passTimerPeriods(40, 3));
        EXPECT_LE(looks.count(), before + 1) << "no more timed looks once events come";
        touch(dir + QStringLiteral("/after.txt"));
        ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
        EXPECT_EQ(changed.last().at(0).value<QList<FolderEvent>>().first().name, "after.txt");
        QFile::remove(dir + QStringLiteral("/after.txt"));
    }
}

TEST(InotifyHubTest, AFolderThatIsGoneWhileRefusedComesBackAsAFreshFolder)
{
    const QString dir = testenv::freshDir(QStringLiteral("hub")) + QStringLiteral("/inner");
    QDir().mkpath(dir);
    RefusalScope refuse(false, true);
    InotifyFolderWatch watch(nullptr, 30);
    QSignalSpy gone(&watch, &FolderWatch::folderGone);
    QSignalSpy back(&watch, &FolderWatch::folderBack);
    EXPECT_FALSE(watch.start(dir));
    QDir(dir).removeRecursively();
    ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }));
    QDir().mkpath(dir);
    ASSERT_TRUE(waitUntil([&] { return back.count() == 1; }));
    EXPECT_EQ(gone.count(), 1);
}

// A folder that appears where one is awaited: made there (at the start missing, its parent too,
// or after the one there was deleted) it is new, with all it holds; moved into place it brings
// what it held before. Either way it is watched at once.
TEST(InotifyHubTest, AFolderThatAppearsIsReportedAsMadeOrMovedIn)
{
    enum class AtStart { folder, parent, nothing };
    using Step = std::function<void(const QString &folder, const QString &away)>;
    const Step mkdir = [](const QString &f, const QString &) { QDir().mkpath(f); };
    const Step moveIn = [](const QString &f, const QString &away) {
        QDir().mkpath(away);
        QDir().rename(away, f);
    };
    const struct
    {
        const char *what;
        AtStart atStart;
        Step leave; // then the watch is waited for to tell it is gone
        Step arrive;
        bool made;
    } cases[] = {
        {"made after the start", AtStart::parent, {}, mkdir, true},
        {"made with its parent after the start", AtStart::nothing, {}, mkdir, true},
        {"moved into place after the start", AtStart::parent, {}, moveIn, false},
        {"deleted, then made again", AtStart::folder,
            [](const QString &f, const QString &) { QDir(f).removeRecursively(); }, mkdir, true},
        {"moved away, then back", AtStart::folder,
            [](const QString &f, const QString &away) { QDir().rename(f, away); },
            [](const QString &f, const QString &away) { QDir().rename(away, f); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString base = testenv::freshDir(QStringLiteral("appear"));
        const QString folder = base + QStringLiteral("/parent/Downloads");
        const QString away = base + QStringLiteral("/Downloads.away");
        if (c.atStart != AtStart::nothing)
            QDir().mkpath(c.atStart == AtStart::folder ? folder : QFileInfo(folder).path());
        InotifyFolderWatch watch(nullptr, 10000);
        QSignalSpy gone(&watch, &FolderWatch::folderGone);
        QSignalSpy back(&watch, &FolderWatch::folderBack);
        QSignalSpy changed(&watch, &FolderWatch::changed);
        EXPECT_EQ(watch.start(folder), c.atStart == AtStart::folder);
        if (c.leave) {
            c.leave(folder, away);
            ASSERT_TRUE(waitUntil([&] { return gone.count() == 1; }, 5000));
        }
        c.arrive(folder, away);
        ASSERT_TRUE(waitUntil([&] { return back.count() == 1; }, 5000));
        EXPECT_EQ(back.first().at(0).toBool(), c.made);
        touch(folder + QStringLiteral("/after.txt"));
        ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }, 5000)) << "watched";
        EXPECT_EQ(gone.count(), c.leave ? 1 : 0);
    }
}

// The real back-end at a real limit: in a child whose descriptor table is full, no instance can
// be opened (EMFILE, as at the per-user instance limit); once descriptors are free, the watch
// that went blind watches again.
TEST(InotifyHubTest, AtARealDescriptorLimitTheWatchFallsBackAndRecovers)
{
    if (!qEnvironmentVariableIsSet("VELMORA_INOTIFY_LIMIT_CHILD")) {
        testenv::ChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_INOTIFY_LIMIT_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=InotifyHubTest.AtARealDescriptorLimitTheWatchFallsBackAndRecovers")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    // A fresh process: the hub has never opened.
    ASSERT_FALSE(InotifyHub::shared().isOpen());
    const QString dir = testenv::freshDir(QStringLiteral("limit"));
    InotifyFolderWatch watch(nullptr, 50);
    QSignalSpy live(&watch, &FolderWatch::liveChanged);
    QSignalSpy changed(&watch, &FolderWatch::changed);

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    int highest = 0;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot))
        highest = std::max(highest, fd.toInt());
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(highest + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    QList<int> fillers; // the holes below the limit, taken so nothing is left
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers << fd;
    const bool started = watch.start(dir);
    const bool liveAtLimit = watch.isLive();
    for (int fd : fillers)
        ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_FALSE(started);
    EXPECT_FALSE(liveAtLimit);
    ASSERT_TRUE(waitUntil([&] { return watch.isLive(); })) << "watches again once it can";
    touch(dir + QStringLiteral("/seen.txt"));
    ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    EXPECT_EQ(countInotify(), 1);
}

} // namespace
