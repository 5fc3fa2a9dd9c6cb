#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/fake_folder_watch.h"
#include "platform/files/inotify_folder_watch.h"
#include "platform/files/inotify_hub.h"
#include "platform/files/quit_saves.h"
#include "shelf/downloads_watcher.h"
#include "shelf/shelf_store.h"
#include "shelf_fixture.h"
#include "support/wait_until.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using shelftest::makeFile;

namespace {

// The engine's watch factory, handing over a watch the test keeps a pointer to.
DownloadsScanEngine::WatchFactory handOver(FakeFolderWatch *watch)
{
    return [watch](QObject *parent) {
        watch->setParent(parent);
        return watch;
    };
}

void append(const QString &path, int bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(bytes, 'd'));
}

TEST(DownloadMarkers, SuffixesMatchInOrderWhateverTheCase)
{
    const struct
    {
        const char *name;
        const char *suffix;
        const char *display;
    } cases[] = {
        {"movie.mkv.crdownload", ".crdownload", "movie.mkv"},
        {"Setup.EXE.CRDOWNLOAD", ".crdownload", "Setup.EXE"},
        {"data.partial", ".partial", "data"},
        {"data.part", ".part", "data"},
        {"song.mp3.tmp", ".tmp", "song.mp3"},
        {"Report.download", ".download", "Report"},
        {".crdownload", ".crdownload", ".crdownload"}, // nothing left: the name itself
        {"Unconfirmed 12345.crdownload", ".crdownload", "Unconfirmed 12345"},
        {"partial.zip", nullptr, nullptr},
        {"notes.txt", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const auto suffix = DownloadsScanEngine::markerSuffix(QString::fromLatin1(c.name));
        if (!c.suffix) {
            EXPECT_FALSE(suffix) << c.name;
            continue;
        }
        ASSERT_TRUE(suffix) << c.name;
        EXPECT_EQ(*suffix, QString::fromLatin1(c.suffix)) << c.name;
        EXPECT_EQ(
            DownloadsScanEngine::displayName(QStringLiteral("/d/") + c.name, *suffix), QString::fromLatin1(c.display));
    }
}

TEST(DownloadMarkers, ABundleReadsItsPropertyListElseItsLargestFile)
{
    const QString dir = testenv::freshDir(QStringLiteral("bundles"));
    const QString withPlist = dir + QStringLiteral("/a.download");
    makeFile(withPlist, QStringLiteral("Info.plist"),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
        "<key>DownloadEntryPath</key><string>/Users/x/Downloads/Film.mov</string>"
        "<key>DownloadEntryProgressBytesSoFar</key><integer>250</integer>"
        "<key>DownloadEntryProgressTotalToLoad</key><integer>1000</integer>"
        "</dict></plist>");
    const QString bare = dir + QStringLiteral("/b.download");
    makeFile(bare, QStringLiteral("small"), QByteArray(10, 'x'));
    makeFile(bare, QStringLiteral("large"), QByteArray(700, 'x'));
    EXPECT_EQ(DownloadsScanEngine::displayName(withPlist, ".download"), QStringLiteral("Film.mov"));
    FolderEntry e {QStringLiteral("a.download"), withPlist, false, true, true, 4096};
    auto info = DownloadsScanEngine::progressInfo(e, ".download");
    EXPECT_EQ(info.bytes, 250);
    EXPECT_EQ(info.total, 1000);
    e = {QStringLiteral("b.download"), bare, false, true, true, 4096};
    info = DownloadsScanEngine::progressInfo(e, ".download");
    EXPECT_EQ(info.bytes, 700);
    EXPECT_FALSE(info.total);
    EXPECT_EQ(DownloadsScanEngine::displayName(bare, ".download"), QStringLiteral("b"));
}

class DownloadsWatcherTest : public ::testing::Test
{
protected:
    DownloadsWatcherTest()
        : downloads(testenv::freshDir(QStringLiteral("Downloads")))
        , shelfPath(testenv::freshDir(QStringLiteral("data")) + QStringLiteral("/shelf.json"))
        , settings(defaults, login)
        , center(clock)
    {
        shelf = std::make_unique<ShelfStore>(
            std::make_shared<DiskStoreFile>(shelfPath, ShelfStore::kFile), quit, ShelfStore::Options {clock, center});
    }
    void start(DownloadsScanEngine::Timing timing = {30, 60, 120})
    {
        watcher = std::make_unique<DownloadsWatcher>(
            downloads, settings, center, *shelf, clock,
            [](QObject *parent) -> FolderWatch * { return new InotifyFolderWatch(parent); }, timing);
        watcher->start();
        watcher->drain();
    }
    // Lets the watcher run until it has nothing due, or has looked at the folder three times more
    // (a file finishes on its second unchanged look), and hands back what finished meanwhile.
    QStringList finishedWhileSettling()
    {
        QSignalSpy spy(watcher.get(), &DownloadsWatcher::finished);
        QSignalSpy looks(watcher.get(), &DownloadsWatcher::published);
        EXPECT_TRUE(QTest::qWaitFor([&] { return looks.count() >= 3 || watcher->isAtRest(); }, 10000));
        EXPECT_TRUE(testenv::drainQueued());
        return names(spy);
    }
    // The names of the files each batch a spy saw reported, in order.
    static QStringList names(const QSignalSpy &spy)
    {
        QStringList out;
        for (const auto &args : spy)
            for (const QUrl &url : args.at(0).value<QList<QUrl>>())
                out.append(url.fileName());
        return out;
    }
    std::optional<LiveActivity> downloadsEntry() const { return center.entry(LiveActivityCenter::Source::downloads); }

    QString downloads;
    QString shelfPath;
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings;
    ManualClock clock;
    LiveActivityCenter center;
    QuitSaves quit;
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<DownloadsWatcher> watcher;
};

TEST_F(DownloadsWatcherTest, AMarkerThatGrowsAndIsRenamedFinishesOnceAfterItSettles)
{
    makeFile(downloads, QStringLiteral("old.iso"), "present at start");
    start();
    const QString marker = makeFile(downloads, QStringLiteral("movie.mkv.crdownload"), QByteArray(100, 'd'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->active().isEmpty(); }, 3000));
    EXPECT_EQ(watcher->active().first().name, QStringLiteral("movie.mkv"));
    EXPECT_EQ(downloadsEntry(),
        (std::optional<LiveActivity>(Activity::Download {QStringLiteral("movie.mkv"), std::nullopt})));
    append(marker, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->active().first().bytes == 500; }, 3000))
        << "the poll follows the marker";

    QSignalSpy finished(watcher.get(), &DownloadsWatcher::finished);
    QFile::rename(marker, downloads + QStringLiteral("/movie.mkv"));
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(names(finished).value(0), QStringLiteral("movie.mkv"));
    EXPECT_TRUE(watcher->active().isEmpty());
    EXPECT_FALSE(downloadsEntry());
    EXPECT_EQ(center.current(), (std::optional<LiveActivity>(Activity::Download {QStringLiteral("movie.mkv"), 1.0})));
    ASSERT_EQ(shelf->items().size(), 1);
    EXPECT_EQ(shelf->items().first().name, QStringLiteral("movie.mkv"));
    EXPECT_EQ(finishedWhileSettling(), QStringList()) << "reported exactly once; the old file never";
    EXPECT_EQ(watcher->recentlyFinished(), QList<QUrl> {QUrl::fromLocalFile(downloads + QStringLiteral("/movie.mkv"))});
}

TEST_F(DownloadsWatcherTest, AnEmptyPlaceholderBesideAPartIsNotADownloadUntilThePartBecomesIt)
{
    start();
    const QString placeholder = makeFile(downloads, QStringLiteral("setup.zip"), QByteArray());
    const QString part = makeFile(downloads, QStringLiteral("setup.zip.part"), QByteArray(50, 'p'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->active().isEmpty(); }, 3000));
    append(part, 10);
    EXPECT_EQ(finishedWhileSettling(), QStringList()) << "the placeholder settles at 0 bytes but is no download";
    QFile::remove(placeholder);
    QFile::rename(part, placeholder);
    QSignalSpy finished(watcher.get(), &DownloadsWatcher::finished);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(names(finished).value(0), QStringLiteral("setup.zip"));
    EXPECT_EQ(finishedWhileSettling(), QStringList());
}

TEST_F(DownloadsWatcherTest, WithTheSettingOffAFinishIsFlashedAndRememberedButNotShelved)
{
    settings.setAddDownloadsToShelf(false);
    start();
    makeFile(downloads, QStringLiteral("doc.pdf"), "pdf");
    QSignalSpy finished(watcher.get(), &DownloadsWatcher::finished);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(shelf->items().isEmpty());
    EXPECT_EQ(watcher->recentlyFinished().size(), 1);
    EXPECT_EQ(center.current(), (std::optional<LiveActivity>(Activity::Download {QStringLiteral("doc.pdf"), 1.0})));
    clock.advance(4100);
    EXPECT_FALSE(center.current());
}

TEST_F(DownloadsWatcherTest, ADeletedFolderClearsTheActivity)
{
    start();
    makeFile(downloads, QStringLiteral("x.part"), "partial");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->active().isEmpty(); }, 3000));
    ASSERT_TRUE(QDir(downloads).removeRecursively());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->active().isEmpty() && !downloadsEntry(); }, 3000));
}

// The folder there at the start, made after it (a browser makes it for its first download and
// writes the file at once), moved into place, or gone and back either way. A folder made while
// watched holds only new files, its first one too; one moved into place brings old ones, which
// are not announced, and only what comes after is.
TEST_F(DownloadsWatcherTest, AFolderMadeAfterTheStartHasEveryFileNewFromTheFirst)
{
    const QString away = downloads + QStringLiteral(".away");
    const auto moveIn = [&] {
        QDir(away).removeRecursively();
        makeFile(away, QStringLiteral("brought.iso"), "old");
        ASSERT_TRUE(QDir().rename(away, downloads));
    };
    const struct
    {
        const char *what;
        bool presentAtStart;
        bool goesAway; // moved away (rather than deleted) after the start
        std::function<void()> appears; // with a first file written at once, or nothing
        QStringList expected;
    } cases[] = {
        {"present at the start", true, false, {}, {"new.bin"}},
        {"made after the start", false, false, [&] { makeFile(downloads, QStringLiteral("first.bin"), "1"); },
            {"first.bin", "new.bin"}},
        {"moved into place after the start", false, false, moveIn, {"new.bin"}},
        {"deleted, then made again", true, false, [&] { makeFile(downloads, QStringLiteral("first.bin"), "1"); },
            {"first.bin", "new.bin"}},
        {"moved away, then back", true, true, [&] { ASSERT_TRUE(QDir().rename(away, downloads)); }, {"new.bin"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(downloads).removeRecursively();
        QDir(away).removeRecursively();
        if (c.presentAtStart)
            makeFile(downloads, QStringLiteral("old.iso"), "old");
        shelftest::LogCapture log;
        start();
        QSignalSpy finished(watcher.get(), &DownloadsWatcher::finished);
        if (c.appears) {
            if (c.presentAtStart) {
                ASSERT_TRUE(c.goesAway ? QDir().rename(downloads, away) : QDir(downloads).removeRecursively());
                const QString gone = QStringLiteral("downloads: %1 is gone").arg(downloads);
                ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().contains(gone); }, 3000));
            }
            const auto watching = [&] { return log.lines().filter(QStringLiteral("downloads: watching ")).size(); };
            const qsizetype before = watching();
            c.appears();
            // Known, whichever way it came: what is written now is new in every case.
            ASSERT_TRUE(QTest::qWaitFor([&] { return watching() > before; }, 3000));
        }
        makeFile(downloads, QStringLiteral("new.bin"), "2");
        ASSERT_TRUE(QTest::qWaitFor([&] { return names(finished).contains(QStringLiteral("new.bin")); }, 5000));
        QStringList reported = names(finished);
        reported.sort();
        EXPECT_EQ(reported, c.expected) << "what was there before is never announced";
        watcher.reset();
    }
}

TEST_F(DownloadsWatcherTest, WithoutAWatchTheFolderIsLookedAtOnATimerAndThePageSaysSo)
{
    // The system gives no watch (as at its limit): the real back-end, refused by the hub.
    struct Refusal
    {
        Refusal()
        {
            InotifyFolderWatch::setDefaultRetryMsForTesting(60);
            InotifyHub::setRefusingForTesting(false, true);
        }
        ~Refusal()
        {
            InotifyHub::setRefusingForTesting(false, false);
            InotifyFolderWatch::setDefaultRetryMsForTesting(0);
        }
    } refusal;
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shelf->watchNotice().isEmpty(); }, 3000));
    EXPECT_EQ(shelf->watchNotice(),
        QStringLiteral("Not watching %1 live (system limit): checked every 10 s").arg(QFileInfo(downloads).fileName()));
    // A download still finishes, found by looking.
    QSignalSpy finished(watcher.get(), &DownloadsWatcher::finished);
    makeFile(downloads, QStringLiteral("looked-for.zip"), "zip");
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(names(finished).value(0), QStringLiteral("looked-for.zip"));

    // Watches can be had again: the line goes and events come once more.
    InotifyHub::setRefusingForTesting(false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shelf->watchNotice().isEmpty(); }, 3000));
    makeFile(downloads, QStringLiteral("by-event.zip"), "zip");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 3000));
    EXPECT_EQ(names(finished).value(1), QStringLiteral("by-event.zip"));
}

// A look that cannot list the folder is not an empty folder: a file settling stays, and
// finishes at the next looks that can.
TEST(DownloadsScanEngine, AFailedLookKeepsAFileThatSettles)
{
    const QString dir = testenv::freshDir(QStringLiteral("eng"));
    ManualClock clock;
    auto *watch = new FakeFolderWatch;
    bool failing = false;
    DownloadsScanEngine engine(dir, clock, {10, 20, 1000}, handOver(watch),
        [&](const QString &folder, QString *error) -> std::optional<QList<FolderEntry>> {
            if (failing) {
                *error = QStringLiteral("Input/output error");
                return std::nullopt;
            }
            return listFolder(folder, error);
        });
    QList<QStringList> reports;
    engine.onUpdate = [&](const QList<InProgressDownload> &, const QStringList &finished) { reports.append(finished); };
    engine.start();
    const QString path = makeFile(dir, QStringLiteral("new.txt"));
    engine.scan(); // seen, and unchanged once
    failing = true;
    engine.scan();
    EXPECT_EQ(reports, QList<QStringList> {QStringList()}) << "a look that cannot list reports nothing";
    EXPECT_TRUE(engine.isPolling()) << "the file is still looked at";
    failing = false;
    engine.scan();
    EXPECT_EQ(reports.last(), QStringList {path});
}

// The engine alone, its looks made by the test: each one sees the copy a step further, as the
// follow-ups and polls would on any machine however loaded.
TEST(DownloadsScanEngine, AFileCopiedInSlowlyFinishesOnlyWhenItStopsGrowing)
{
    const QString dir = testenv::freshDir(QStringLiteral("eng"));
    ManualClock clock;
    auto *watch = new FakeFolderWatch;
    DownloadsScanEngine engine(dir, clock, {30, 300, 600}, handOver(watch));
    QStringList finished;
    engine.onUpdate = [&](const QList<InProgressDownload> &, const QStringList &done) { finished << done; };
    engine.start();
    const QString path = makeFile(dir, QStringLiteral("big.bin"), QByteArray(10, 'b'));
    engine.scan(); // the copy is seen starting
    for (int i = 0; i < 12; ++i) {
        append(path, 1000);
        engine.scan();
        if (i % 3 == 0)
            engine.scan(); // one quiet look between two writes is not enough to finish
    }
    EXPECT_EQ(finished, QStringList()) << "not finished while it grows";
    EXPECT_TRUE(engine.isPolling()) << "a growing file is looked at again";

    engine.scan(); // the first look at the same size
    EXPECT_EQ(finished, QStringList());
    engine.scan(); // the second: it has stopped growing
    EXPECT_EQ(finished, QStringList {path});
    EXPECT_EQ(QFileInfo(path).size(), 12010);
    engine.scan();
    engine.scan();
    EXPECT_EQ(finished, QStringList {path}) << "reported exactly once";
    EXPECT_FALSE(engine.isPolling()) << "nothing left to look at";
}

TEST(DownloadsScanEngine, AFollowUpIsPendingOnlyOnceAndPollingStopsWhenNothingRuns)
{
    const QString dir = testenv::freshDir(QStringLiteral("eng"));
    ManualClock clock;
    auto *watch = new FakeFolderWatch;
    // Every scan lists the folder once.
    std::atomic<int> scans {0};
    DownloadsScanEngine engine(
        dir, clock, {10, 60, 5000}, handOver(watch), [&scans](const QString &folder, QString *error) {
            ++scans;
            return listFolder(folder, error);
        });
    engine.start();
    const QString growing = makeFile(dir, QStringLiteral("growing"));
    for (int i = 0; i < 5; ++i) {
        append(growing, 10);
        engine.scan(); // as events and polls would, while a copy runs
    }
    EXPECT_TRUE(engine.isPolling());
    const int before = scans;
    // Three follow-up periods on a timer started after the engine's: piled-up follow-ups would
    // all have been due by then.
    ASSERT_TRUE(testenv::passTimerPeriods(50, 3));
    EXPECT_LE(scans - before, 2) << "follow-ups do not pile up";
    // The file has stopped growing: its follow-ups see it settle and the polling ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !engine.isPolling(); }, 5000));
}

} // namespace

// The engine alone; its looks are made by the test, each one after the writer's next step.
TEST(DownloadsScanEngine, AFileWrittenInPlaceFinishesOnlyAfterItsWriterClosesIt)
{
    using Kind = FolderEvent::Kind;
    const QString name = QStringLiteral("image.iso");
    // How the file came to be, and what the watch said about it meanwhile.
    const struct
    {
        const char *what;
        QList<FolderEvent> events;
        std::function<void(FakeFolderWatch &)> then;
        bool waitsForClose;
    } cases[] = {
        {"created in place", {{name, Kind::created}}, {}, true},
        {"moved in whole", {{name, Kind::movedIn}}, {}, false},
        {"created, then events lost", {{name, Kind::created}}, [](FakeFolderWatch &w) { emit w.overflowed(); }, false},
        {"created, then no watch to be had", {{name, Kind::created}}, [](FakeFolderWatch &w) { w.setLive(false); },
            false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testenv::freshDir(QStringLiteral("eng"));
        ManualClock clock;
        auto *watch = new FakeFolderWatch;
        DownloadsScanEngine engine(dir, clock, {10, 20, 1000}, handOver(watch));
        QStringList finished;
        engine.onUpdate = [&](const QList<InProgressDownload> &, const QStringList &done) { finished << done; };
        engine.start();
        const QString path = makeFile(dir, name, QByteArray(1000, 'w'));
        emit watch->changed(c.events);
        if (c.then)
            c.then(*watch);
        // A slow writer: a block, then a long pause in which the size stands still.
        for (int block = 0; block < 3; ++block) {
            append(path, 1000);
            for (int look = 0; look < 4; ++look)
                engine.scan();
        }
        if (!c.waitsForClose) {
            EXPECT_EQ(finished, QStringList {path}) << "settles by its size as before";
            continue;
        }
        EXPECT_EQ(finished, QStringList()) << "not finished while its writer has it open";
        EXPECT_TRUE(engine.isPolling());
        append(path, 500);
        emit watch->changed({{name, Kind::closedAfterWrite}});
        engine.scan();
        EXPECT_EQ(finished, QStringList()) << "the size read at the close must hold first";
        engine.scan();
        engine.scan();
        EXPECT_EQ(finished, QStringList {path});
        EXPECT_EQ(QFileInfo(path).size(), 4500);
    }
}

TEST_F(DownloadsWatcherTest, AFloodOfFinishedFilesIsReportedInBatchesEachInItsOwnTurn)
{
    std::atomic<FakeFolderWatch *> watch {nullptr};
    watcher = std::make_unique<DownloadsWatcher>(
        downloads, settings, center, *shelf, clock,
        [&watch](QObject *parent) {
            auto *made = new FakeFolderWatch(parent);
            watch = made;
            return made;
        },
        DownloadsScanEngine::Timing {10, 20, 5000});
    watcher->start();
    watcher->drain();
    ASSERT_TRUE(watch.load());
    constexpr int kFiles = 20000;
    for (int i = 0; i < kFiles; ++i)
        makeFile(downloads, QStringLiteral("file-%1.bin").arg(i, 5, 10, QLatin1Char('0')), "d");
    // A timer that fires on every turn of the event loop: each batch comes on a turn of its own.
    int turns = 0;
    QTimer everyTurn;
    QObject::connect(&everyTurn, &QTimer::timeout, [&turns] { ++turns; });
    everyTurn.start(0);
    QList<int> turnOfBatch;
    QObject::connect(
        watcher.get(), &DownloadsWatcher::finished, [&](const QList<QUrl> &) { turnOfBatch.append(turns); });
    QSignalSpy finished(watcher.get(), &DownloadsWatcher::finished);
    QSignalSpy changed(shelf.get(), &ShelfStore::itemsChanged);
    testenv::SavesAt saves(shelfPath);
    emit watch.load()->overflowed(); // one look at the whole folder finds them all
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(finished).size() == kFiles; }, 60000)) << names(finished).size();
    everyTurn.stop();

    const qsizetype batches = finished.count();
    EXPECT_EQ(batches, (kFiles + DownloadsWatcher::kFinishedPerTurn - 1) / DownloadsWatcher::kFinishedPerTurn);
    for (const auto &args : finished)
        EXPECT_LE(args.at(0).value<QList<QUrl>>().size(), DownloadsWatcher::kFinishedPerTurn);
    for (qsizetype i = 1; i < turnOfBatch.size(); ++i)
        EXPECT_GT(turnOfBatch[i], turnOfBatch[i - 1]) << "batch " << i << " came in the same turn as the one before";
    EXPECT_EQ(changed.count(), batches) << "one shelf step a batch";
    EXPECT_TRUE(shelf->flush());
    const int written = saves.count();
    EXPECT_GE(written, 1);
    EXPECT_LE(written, batches) << "at most one save a batch";

    // The last reported is the newest on the shelf, and only thirty stay.
    const QStringList reported = names(finished);
    QStringList newestFirst;
    for (int i = kFiles - 1; i >= kFiles - ShelfStore::kCapacity; --i)
        newestFirst.append(reported.at(i));
    QStringList shelved;
    for (const ShelfItem &item : shelf->items())
        shelved.append(item.name);
    EXPECT_EQ(shelved, newestFirst);
    EXPECT_EQ(center.current(), (std::optional<LiveActivity>(Activity::Download {newestFirst.first(), 1.0})))
        << "the last one flashed stays";
    QList<QUrl> recent;
    for (const QString &name : newestFirst.mid(0, 10))
        recent.append(QUrl::fromLocalFile(downloads + QLatin1Char('/') + name));
    EXPECT_EQ(watcher->recentlyFinished(), recent);
    EXPECT_EQ(QJsonDocument::fromJson(testenv::readFile(shelfPath)).array().size(), ShelfStore::kCapacity);
}
