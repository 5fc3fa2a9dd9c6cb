/*
 * Checks the watcher that puts new screenshots on the shelf, and the words by which it knows
 * capture names and folders. Most watcher cases use fake folder watches and a manual clock: a case
 * writes a file, reports its events on the watch's thread, lets the watcher work them off,
 * advances the clock past the debounce, and then looks at the added signal or the shelf. The
 * watches are made on the watcher's thread, so a lock guards the list of them. One case runs the
 * real inotify watch on the system clock instead, and the cases about names need no watcher.
 */
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/fake_folder_watch.h"
#include "platform/files/inotify_folder_watch.h"
#include "platform/files/quit_saves.h"
#include "platform/worker/thread_handoff.h"
#include "shelf/screenshot_names.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_store.h"
#include "shelf_fixture.h"
#include "support/message_catalog_file.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <mutex>

using shelftest::makeFile;

namespace {

// A case sets only, catalogs and watchesCanWatch first and calls makeWatcher afterwards, which
// passes them on while starting the watcher.
class ScreenshotWatcherTest : public ::testing::Test
{
protected:
    // Members are built in the order of their declaration: defaults and login stand before
    // settings, and clock before center, because each is handed to the next.
    ScreenshotWatcherTest()
        : captures(testenv::freshDir(QStringLiteral("Screenshots")))
        , settings(defaults, login)
        , center(clock)
    {
        // One dedicated folder is the starting point; a case that wants the standard folders under
        // HOME resets this.
        only = captures;
        // A real store on a file in a fresh folder, driven by the same manual clock as the
        // watcher.
        shelf = std::make_unique<ShelfStore>(
            std::make_shared<DiskStoreFile>(
                testenv::freshDir(QStringLiteral("data")) + QStringLiteral("/shelf.json"), ShelfStore::kFile),
            quit, ShelfStore::Options {clock, center});
    }

    std::unique_ptr<ScreenshotWatcher> makeWatcher()
    {
        // The 40 passed below is the debounce in milliseconds, the same step that settle() takes
        // by default.
        auto w = std::make_unique<ScreenshotWatcher>(
            settings, *shelf, clock,
            [this](QObject *parent) {
                // Runs on the watcher's thread, while the cases read the list from theirs, hence
                // the lock. The list does not own the watch: its QPointer turns null when the
                // watch is deleted.
                auto *watch = new FakeFolderWatch(parent);
                watch->canWatch = watchesCanWatch;
                const std::lock_guard lock(watchesLock);
                watches.append(watch);
                return watch;
            },
            40, only, catalogs);
        // apply starts the watcher as the settings say. drain has to follow, because the watches
        // appear on another thread and the cases look for them straight away.
        w->apply();
        w->drain();
        return w;
    }
    // The fake watch of one folder, once its engine has started.
    FakeFolderWatch *watchOf(const QString &folder)
    {
        const std::lock_guard lock(watchesLock);
        // Newest first: after a restart the same folder may have had several watches, and those
        // already deleted are null and skipped.
        for (auto it = watches.crbegin(); it != watches.crend(); ++it)
            if (*it && (*it)->startedPath == folder)
                return it->data();
        return nullptr;
    }
    // The folder's watch reports as the system would, on the watch's own thread (as a real watch
    // does, through the marked hand-off); it reaches the engine there.
    void onWatchThread(const QString &folder, const std::function<void(FakeFolderWatch *)> &what)
    {
        FakeFolderWatch *watch = watchOf(folder);
        // A missing watch ends this helper before the pointer is used; the case itself goes on.
        ASSERT_TRUE(watch) << folder;
        // The lambda holds copies of the pointer and the function, because it runs on another
        // thread.
        ThreadHandoff::invoke(watch, [watch, what] { what(watch); });
        // The events must have reached the engine before a case advances the clock; a debounce
        // started later would count from the later time.
        watcher->drain();
    }
    void report(const QString &folder, const QList<FolderEvent> &events)
    {
        // All events go out in one signal, as one delivery from the system may hold several.
        onWatchThread(folder, [events](FakeFolderWatch *watch) { emit watch->changed(events); });
    }
    // A file written in place and closed, with both events.
    void save(const QString &folder, const QString &name, const QByteArray &bytes = "png")
    {
        // The file comes before its events, as with a real watch, which can only tell of what has
        // already happened.
        makeFile(folder, name, bytes);
        report(folder, {{name, FolderEvent::Kind::created}, {name, FolderEvent::Kind::closedAfterWrite}});
    }
    // Lets the debounce run out and hands what it found to the shelf.
    void settle(qint64 ms = 40)
    {
        // The order matters: the advance lets the debounce expire, drain lets the watcher's thread
        // finish its work, and sendPostedEvents delivers here what that thread posted back. No
        // event loop runs in these cases, so without the last step the results would stay queued.
        clock.advance(ms);
        watcher->drain();
        QCoreApplication::sendPostedEvents();
    }
    QStringList shelved() const
    {
        QStringList names;
        for (const ShelfItem &i : shelf->items())
            names.append(i.name);
        // Sorted, so that the shelf's own order plays no part. Upper case sorts before lower case,
        // which is why Screenshot… stands before holiday.JPG in the expected lists.
        names.sort();
        return names;
    }

    QString captures;
    // The one folder watched; nothing: the standard ones.
    std::optional<QString> only;
    // The desktop's languages and catalogues: none unless a case gives them.
    CatalogLocations catalogs;
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings;
    ManualClock clock;
    LiveActivityCenter center;
    QuitSaves quit;
    std::unique_ptr<ShelfStore> shelf;
    // Copied into each fake watch as it is made; false stands for a folder that cannot be watched.
    bool watchesCanWatch = true;
    // Guards watches. It is not recursive, so a case must let go of it before calling save() or
    // report(), which lock it again through watchOf().
    std::mutex watchesLock;
    QList<QPointer<FakeFolderWatch>> watches; // made and deleted on the watcher's thread
    // Declared last and so destroyed first, while the settings, shelf, clock and watch list it
    // works with still exist.
    std::unique_ptr<ScreenshotWatcher> watcher;
};

TEST_F(ScreenshotWatcherTest, InTheScreenshotFolderEveryNewImageJoinsOnceAfterTheDebounce)
{
    // There before the watcher starts, so it belongs to the baseline and is missing from the
    // expected list.
    makeFile(captures, QStringLiteral("Screenshot from before.png"));
    watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    // Two of these four should join. holiday.JPG does although it is no capture name, since this
    // folder takes any image; the text file and the hidden one do not.
    save(captures, QStringLiteral("Screenshot from 2026-12-12 10-00-00.png"));
    save(captures, QStringLiteral("holiday.JPG"), "jpg");
    save(captures, QStringLiteral("notes.txt"), "text");
    save(captures, QStringLiteral(".tool-temp.png"));
    settle(39);
    EXPECT_EQ(added.count(), 0) << "nothing before the debounce runs out";
    // This close at 39 ms moves the deadline from 40 to 79: nothing has come at 78, and both files
    // come at 79.
    report(captures, {{QStringLiteral("holiday.JPG"), FolderEvent::Kind::closedAfterWrite}});
    settle(39);
    EXPECT_EQ(added.count(), 0) << "each event starts the debounce again";
    settle(1);
    EXPECT_EQ(added.count(), 2);
    EXPECT_EQ(shelved(), (QStringList {"Screenshot from 2026-12-12 10-00-00.png", "holiday.JPG"}));
    report(captures, {{QStringLiteral("holiday.JPG"), FolderEvent::Kind::closedAfterWrite}});
    settle();
    EXPECT_EQ(added.count(), 2) << "once each";
}

TEST_F(ScreenshotWatcherTest, InSharedFoldersOnlyTheToolsNamesJoin)
{
    // Now the standard folders apply. Pictures and the desktop hold other images too, so
    // holiday.jpg and scan.png stay out although both are new.
    only.reset();
    const QString home = qEnvironmentVariable("HOME");
    const QString pictures = home + QStringLiteral("/Pictures");
    const QString desktop = home + QStringLiteral("/Desktop");
    QDir(pictures + QStringLiteral("/Screenshots")).removeRecursively();
    // The home is shared by the cases of this run: start from folders without the files.
    for (const QString &folder : {pictures, desktop}) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }
    watcher = makeWatcher();
    save(pictures, QStringLiteral("Screenshot_20260101_120000.png"));
    save(pictures, QStringLiteral("holiday.jpg"), "jpg");
    // catalogs is empty in this case, so the German name is known from the built-in words alone.
    save(desktop, QStringLiteral("Bildschirmfoto vom 2026-01-01 12-00-00.png"));
    save(desktop, QStringLiteral("scan.png"));
    settle();
    EXPECT_EQ(
        shelved(), (QStringList {"Bildschirmfoto vom 2026-01-01 12-00-00.png", "Screenshot_20260101_120000.png"}));
}

TEST(ScreenshotNamesTest, KnownToolsAndTranslationsOnlyAsImages)
{
    // A name needs an image extension, no leading dot and a known pattern from its very start.
    // Dates alone are not enough, only the exact shape a tool gives them: 2024-01-01_12-00 passes
    // while 2024-01-01 does not, and 20240101_12h00m00s needs its _grim.
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("Screenshot from 2024-01-01 12-00-00.png"), true}, // GNOME
        {QStringLiteral("screenshot 2024.PNG"), true}, // any case
        {QStringLiteral("Screenshot_20240101_120000.png"), true}, // KDE
        {QStringLiteral("Screenshot_2024-01-01_12-00-00.jpg"), true}, // Xfce
        {QStringLiteral("Bildschirmfoto vom 2024-01-01 12-00-00.png"), true},
        {QStringLiteral("Capture d’écran du 2024-01-01 12-00-00.png"), true},
        {QStringLiteral("Capture d'écran du 2024-01-01 12-00-00.png"), true},
        {QStringLiteral("Capture d’écran_20261214_100000.png"), true}, // Xfce and KDE, typographic
        {QStringLiteral("Capture d'écran_20261214_100000.png"), true}, // and straight
        {QStringLiteral("Capture d`écran_20261214_100000.png"), false}, // no other mark passes
        {QStringLiteral("Captura de pantalla de 2024-01-01 12-00-00.png"), true},
        {QStringLiteral("Снимок экрана от 2024-01-01 12-00-00.png"), true},
        {QStringLiteral("2024-01-01_12-00.png"), true}, // Flameshot
        {QStringLiteral("2024-01-01_12-00_1.png"), true},
        {QStringLiteral("20240101_12h00m00s_grim.png"), true},
        {QStringLiteral("2024-01-01-120000_1920x1080_scrot.png"), true},
        {QStringLiteral("Screenshot from 2024-01-01 12-00-00.txt"), false}, // not an image
        {QStringLiteral("Screenshot from 2024-01-01 12-00-00.png.part"), false},
        {QStringLiteral(".Screenshot from 2024.png"), false}, // hidden temporary file
        {QStringLiteral("holiday 2024-01-01.png"), false},
        {QStringLiteral("2024-01-01.png"), false},
        {QStringLiteral("bildschirmfoto vom 2024.png"), false}, // translations keep their case
        {QStringLiteral("My Screenshot.png"), false}, // the word must lead
        {QStringLiteral("20240101_12h00m00s.png"), false},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(ScreenshotNames::isKnownCaptureName(name), expected) << name.toStdString();
}

// Judged once its writer lets go of it, or once events were lost: its close may have been
// among them, and a capture is never left out for want of one.
TEST_F(ScreenshotWatcherTest, AFileStillBeingWrittenIsJudgedWhenItIsClosedOrEventsWereLost)
{
    const struct
    {
        const char *name;
        std::function<void(FakeFolderWatch *)> letsGo;
    } cases[] = {
        {"Screenshot closed.png",
            [](FakeFolderWatch *w) {
                emit w->changed({{QStringLiteral("Screenshot closed.png"), FolderEvent::Kind::closedAfterWrite}});
            }},
        {"Screenshot close lost.png", [](FakeFolderWatch *w) { emit w->overflowed(); }},
    };
    watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // Both rows share the spy, so each has to start counting from zero.
        added.clear();
        makeFile(captures, name, "half");
        report(captures, {{name, FolderEvent::Kind::created}});
        // 500 ms is more than twelve debounces, so it is the missing close that holds the file
        // back, not the timer.
        settle(500);
        EXPECT_EQ(added.count(), 0) << "not judged while open for writing";
        // The overflow signal carries no names, so the watcher itself has to know which files are
        // still waiting to be judged.
        onWatchThread(captures, c.letsGo);
        settle();
        // Fatal, because first() below needs an entry to return.
        ASSERT_EQ(added.count(), 1);
        EXPECT_EQ(added.first().at(0).toUrl().fileName(), name);
    }
}

TEST_F(ScreenshotWatcherTest, SwitchingOffAndOnTakesANewBaseline)
{
    watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    settings.setAddScreenshotsToShelf(false);
    // The changed setting takes effect through apply: this call stops the watcher, and the one
    // after switching on again starts it with a new engine.
    watcher->apply();
    EXPECT_FALSE(watcher->isStarted());
    makeFile(captures, QStringLiteral("Screenshot while off.png"));
    settings.setAddScreenshotsToShelf(true);
    watcher->apply();
    watcher->drain();
    {
        // The block ends before save(), which takes the same lock through watchOf() and would
        // otherwise wait for itself forever.
        const std::lock_guard lock(watchesLock);
        ASSERT_EQ(watches.size(), 2);
        EXPECT_FALSE(watches.first()) << "the first watch went with its engine";
    }
    save(captures, QStringLiteral("Screenshot after.png"));
    // Even a close does not bring this file in: it was already there when the second baseline was
    // taken. It is reported together with a file that does join, so the settling below covers
    // both.
    report(captures, {{QStringLiteral("Screenshot while off.png"), FolderEvent::Kind::closedAfterWrite}});
    settle();
    EXPECT_EQ(shelved(), QStringList {"Screenshot after.png"});
}

TEST_F(ScreenshotWatcherTest, AMissingFolderIsLoggedAndDemoModeNeverWatches)
{
    // Set up before the watcher is made, because the line looked for is written while it starts.
    shelftest::LogCapture log;
    const QString missing = captures + QStringLiteral("/not-there");
    only = missing;
    // A folder given by hand is listed although it does not exist, and its true marks it as a
    // screenshot folder, where any new image counts.
    EXPECT_EQ(ScreenshotWatcher::captureFolders(only), (QList<ScreenshotWatcher::CaptureFolder> {{missing, true}}));
    watchesCanWatch = false;
    watcher = makeWatcher();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("screenshots: cannot watch ") + missing))
        << log.lines().join('\n').toStdString();
}

TEST(ScreenshotFolder, TheScreenshotFoldersThereOrNotThenPicturesAndTheDesktop)
{
    using F = ScreenshotWatcher::CaptureFolder;
    const QString home = qEnvironmentVariable("HOME");
    const QString screenshots = home + QStringLiteral("/Pictures/Screenshots");
    // false marks a shared folder, where only capture names join.
    const F pictures {home + QStringLiteral("/Pictures"), false};
    const F desktop {home + QStringLiteral("/Desktop"), false};
    // Removed to show that the screenshot folder is listed even while it does not exist.
    QDir(screenshots).removeRecursively();
    EXPECT_EQ(ScreenshotWatcher::captureFolders(std::nullopt), (QList<F> {{screenshots, true}, pictures, desktop}))
        << "watched before the desktop makes it";
    // Stops before the apostrophe, because the two spellings are two different folders on disk.
    // Both are expected, the typographic one first, and both before the shared folders.
    const QString french = home + QStringLiteral("/Pictures/Captures d");
    EXPECT_EQ(ScreenshotWatcher::captureFolders(std::nullopt, ScreenshotNames::builtIn({QStringLiteral("fr")})),
        (QList<F> {{screenshots, true}, {french + QStringLiteral("’écran"), true},
            {french + QStringLiteral("'écran"), true}, pictures, desktop}));
}

// Each screenshot folder there at the start, made after it (the desktop makes it at the first
// capture and saves into it at once), moved into place, or deleted and made again. In a folder
// made while watched every image is new, its first one too; one moved into place brings old
// ones, which are not added.
TEST_F(ScreenshotWatcherTest, AScreenshotFolderMadeAfterTheStartIsWatchedAndAllOfItIsNew)
{
    const QString pictures = qEnvironmentVariable("HOME") + QStringLiteral("/Pictures");
    QDir().mkpath(pictures);
    const QStringList folders
        = {"Screenshots", QString::fromUtf8("Captures d’écran"), "Captures d'écran", "Bildschirmfotos"};
    // present and madeAgain begin with the folder in place, the other two without it.
    enum class Way { present, made, movedIn, madeAgain };
    // old.png, there at the start, and brought.png, which arrives with its folder, are expected in
    // no row. first.png is expected wherever the folder itself is made while its parent is being
    // watched.
    const struct
    {
        const char *what;
        Way way;
        QStringList expected;
    } ways[] = {
        {"present at the start", Way::present, {"new.png"}},
        {"made after the start", Way::made, {"first.png", "new.png"}},
        {"moved into place", Way::movedIn, {"new.png"}},
        {"deleted, then made again", Way::madeAgain, {"first.png", "new.png"}},
    };
    for (const QString &folder : folders) {
        for (const auto &w : ways) {
            SCOPED_TRACE(folder.toStdString() + ": " + w.what);
            const QString dir = pictures + QLatin1Char('/') + folder;
            const QString staging = pictures + QStringLiteral("/staging");
            // Cleared before each of the sixteen runs (four folders, four ways), so that no
            // picture and no other screenshot folder is left over from the run before.
            for (const QString &f : folders + QStringList {QStringLiteral("staging")})
                QDir(pictures + QLatin1Char('/') + f).removeRecursively();
            if (w.way == Way::present || w.way == Way::madeAgain)
                makeFile(dir, QStringLiteral("old.png"));
            // Has to exist before the watcher, since the lines about watched folders written at
            // the start count as well.
            shelftest::LogCapture log;
            // With a real watch and the system clock the 40 ms pass in real time, so the steps
            // below wait for a condition with a time limit instead of advancing a clock. Languages
            // fr and de bring in the translated folders.
            ScreenshotWatcher folderWatcher(settings, *shelf, Clock::system(),
                [](QObject *parent) -> FolderWatch * { return new InotifyFolderWatch(parent); }, 40, std::nullopt,
                {{QStringLiteral("fr"), QStringLiteral("de")}, {}});
            folderWatcher.apply();
            folderWatcher.drain();
            QSignalSpy added(&folderWatcher, &ScreenshotWatcher::added);
            // Counts the lines instead of looking for one: a folder that was there at the start
            // has already logged it, so only a higher count shows that the folder made again is
            // being watched.
            const auto watching
                = [&] { return log.lines().filter(QStringLiteral("screenshots: watching %1,").arg(dir)).size(); };
            if (w.way != Way::present) {
                if (w.way == Way::madeAgain) {
                    ASSERT_TRUE(QDir(dir).removeRecursively());
                    const QString gone = QStringLiteral("screenshots: %1 is gone").arg(dir);
                    // The loss must have been noticed before the folder is made again; otherwise
                    // the two changes could run into one, and the case would not test what it
                    // says.
                    ASSERT_TRUE(QTest::qWaitFor([&] { return log.lines().contains(gone); }, 3000));
                }
                const qsizetype before = watching();
                if (w.way == Way::movedIn) {
                    // Filled under another name and then renamed, so the folder appears in place
                    // in one step with the picture already inside.
                    makeFile(staging, QStringLiteral("brought.png"));
                    ASSERT_TRUE(QDir().rename(staging, dir));
                } else {
                    // This makes the folder along with the file, so the picture may be there
                    // before the folder has a watch of its own. It is expected all the same.
                    makeFile(dir, QStringLiteral("first.png"));
                }
                // new.png may only be written once the folder itself is watched; in a folder moved
                // into place it could otherwise pass for one of the old pictures.
                ASSERT_TRUE(QTest::qWaitFor([&] { return watching() > before; }, 3000));
            }
            makeFile(dir, QStringLiteral("new.png"));
            const auto names = [&] {
                QStringList out;
                for (const auto &args : added)
                    out.append(args.at(0).toUrl().fileName());
                out.sort();
                return out;
            };
            // new.png is written last, so the whole list is compared only after it has arrived.
            ASSERT_TRUE(QTest::qWaitFor([&] { return names().contains(QStringLiteral("new.png")); }, 5000))
                << names().join(", ").toStdString();
            EXPECT_EQ(names(), w.expected);
        }
    }
    // HOME is shared, so folders left here would turn up in later cases.
    for (const QString &f : folders)
        QDir(pictures + QLatin1Char('/') + f).removeRecursively();
}

// The desktops' own words in fourteen languages: the folder a capture is saved in, and a name
// each gives its captures, known without any catalogue installed.
TEST(ScreenshotNamesTest, EachLanguageKnowsItsFolderAndItsCaptureNames)
{
    const struct
    {
        const char *language;
        const char *folder;
        std::vector<const char *> names;
    } cases[] = {
        {"de", "Bildschirmfotos", {"Bildschirmfoto vom 2026-12-13 21-40-00.png", "Bildschirmfoto_20261213_214200.png"}},
        {"fr", "Captures d’écran",
            {"Capture d’écran du 2026-12-13 21-40-00.png", "Capture d'écran_20261214_100000.png"}},
        {"es", "Capturas de pantalla", {"Captura desde 2026-12-13 21-40-00.png"}},
        {"it", "Schermate", {"Schermata del 2026-12-13 21-40-00.png"}},
        {"pt", "Capturas de ecrã", {"Captura de ecrã de 2026-12-13 21-40-00.png"}},
        {"pt_BR", "Capturas de tela", {"Captura de tela de 2026-12-13 21-40-00.png"}},
        {"nl", "Schermafdrukken", {"Schermafdruk van 2026-12-13 21-40-00.png"}},
        {"pl", "Zrzuty ekranu", {"Zrzut ekranu z 2026-12-13 21-40-00.png"}},
        {"cs", "Snímky obrazovky", {"Snímek obrazovky z 2026-12-13 21-40-00.png"}},
        {"ru", "Снимки экрана", {"Снимок экрана от 2026-12-13 21-40-00.png"}},
        {"uk", "Знімки екрана", {"Знімок екрана з 2026-12-13 21-40-00.png"}},
        {"tr", "Ekran Görüntüleri", {"Ekran Görüntüsü - 2026-12-13 21-40-00.png"}},
        {"zh_CN", "截图", {"截图 2026-12-13 21-40-00.png"}},
        {"zh_TW", "螢幕快照", {"螢幕快照 2026-12-13 21-40-00.png"}},
        {"ja", "スクリーンショット", {"スクリーンショット 2026-12-13 21-40-00.png"}},
        {"ko", "스크린샷", {"스크린샷 2026-12-13 21-40-00.png"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        const ScreenshotNames::Vocabulary words = ScreenshotNames::builtIn({QString::fromLatin1(c.language)});
        QStringList folders {QStringLiteral("Screenshots"), QString::fromUtf8(c.folder)};
        // Of these rows only the French one has the typographic apostrophe in its folder, so its
        // list gets a third entry with the straight one.
        if (folders.last().contains(QChar(0x2019)))
            folders.append(QString(folders.last()).replace(QChar(0x2019), QLatin1Char('\''))); // both apostrophes
        EXPECT_EQ(words.folders, folders);
        for (const char *name : c.names) {
            // Called without a language: the built-in names of all the languages in this table are
            // known at once, whereas the folders depend on the languages asked for.
            EXPECT_TRUE(ScreenshotNames::isKnownCaptureName(QString::fromUtf8(name))) << name;
            // The stamp is what makes it a capture: the bare words are no name a tool gives.
            const QString bare = QString::fromUtf8(name).section(QRegularExpression(QStringLiteral("[ _-]+\\d")), 0, 0);
            // bare ends before the separators that lead to the first digit:
            // "Bildschirmfoto_20261213_214200.png" leaves "Bildschirmfoto", and the Turkish name
            // loses its " - " as well.
            EXPECT_FALSE(ScreenshotNames::isKnownCaptureName(bare + QStringLiteral(".png"))) << name;
        }
    }
    // A regional and a plain form of the same language give the folder only once.
    EXPECT_EQ(ScreenshotNames::builtIn({QStringLiteral("de_DE"), QStringLiteral("de")}).folders,
        (QStringList {QStringLiteral("Screenshots"), QStringLiteral("Bildschirmfotos")}));
    // Without a language, the English folder still remains.
    EXPECT_EQ(ScreenshotNames::builtIn({}).folders, QStringList {QStringLiteral("Screenshots")});
}

// The installed desktop's catalogues come first, the built-in words after them.
TEST(ScreenshotNamesTest, TheInstalledCataloguesGiveTheDesktopsOwnWords)
{
    // Catalogues lie below this folder in the usual gettext layout: the language, LC_MESSAGES,
    // then one .mo file for each program.
    const QString share = testenv::freshDir(QStringLiteral("share")) + QStringLiteral("/locale");
    testenv::writeFile(share + QStringLiteral("/de/LC_MESSAGES/gnome-shell.mo"),
        testenv::messageCatalog({{"Screenshots", "Aufnahmen"}, {"Screenshot From %s", "Aufnahme am %s"}}));
    // gettext joins a context and its message with the byte 4, so this is Screenshot in the
    // context "part of a file name". The translation is one bare word, and the stamp follows it,
    // as in Bildschirmabzug_20261213_214200.
    testenv::writeFile(share + QStringLiteral("/de/LC_MESSAGES/spectacle.mo"),
        testenv::messageCatalog({{"part of a file name\x04Screenshot", "Bildschirmabzug"}}));
    // A broken catalogue between good ones must not cost the words of the others.
    testenv::writeFile(share + QStringLiteral("/de/LC_MESSAGES/xfce4-screenshooter.mo"), "not a catalogue");
    // Files exist only under de; de_DE, asked for first, has none.
    const ScreenshotNames::Vocabulary words = ScreenshotNames::installed({{"de_DE", "de"}, {share}});
    EXPECT_EQ(words.folders,
        (QStringList {QStringLiteral("Screenshots"), QStringLiteral("Aufnahmen"), QStringLiteral("Bildschirmfotos")}));
    // The matcher is built from the words just read and knows the built-in ones too, as the last
    // of the three names shows.
    const ScreenshotNames::Matcher names(words.names);
    for (const char *name : {"Aufnahme am 2026-12-13 21-40-00.png", "Bildschirmabzug_20261213_214200.png",
             "Bildschirmfoto vom 2026-12-13 21-40-00.png"})
        EXPECT_TRUE(names.isKnownCaptureName(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(ScreenshotNames::isKnownCaptureName(QStringLiteral("Aufnahme am 2026-12-13 21-40-00.png")))
        << "a catalogue's words hold only where it was read";
    EXPECT_EQ(ScreenshotNames::installed({{}, {share}}), ScreenshotNames::builtIn({})) << "no language, no catalogue";

    // A catalogue that writes its apostrophe straight: both forms, in its folder and its names.
    testenv::writeFile(share + QStringLiteral("/fr/LC_MESSAGES/gnome-shell.mo"),
        testenv::messageCatalog({{"Screenshots", "Clichés d'écran"}, {"Screenshot From %s", "Cliché d'écran du %s"}}));
    const ScreenshotNames::Vocabulary french = ScreenshotNames::installed({{"fr"}, {share}});
    EXPECT_TRUE(french.folders.contains(QStringLiteral("Clichés d'écran")));
    EXPECT_TRUE(french.folders.contains(QStringLiteral("Clichés d’écran")));
    // The catalogue has the straight apostrophe and the file name the typographic one. A year
    // alone is stamp enough after the words.
    EXPECT_TRUE(
        ScreenshotNames::Matcher(french.names).isKnownCaptureName(QStringLiteral("Cliché d’écran du 2026.png")));
}

// Catalogues at their size limit whose entries all name slices of one long run, as a broken
// package may install: read in bounded work, they give no words, and the built-in ones hold.
TEST(ScreenshotNamesTest, HostileCataloguesLeaveTheBuiltInWords)
{
    const QString share = testenv::freshDir(QStringLiteral("share-hostile")) + QStringLiteral("/locale");
    constexpr quint32 kEntries = MessageCatalog::kMaxEntries;
    // The run takes what the size limit leaves after 28 bytes and 8 more for each entry, so the
    // entry count and the size are pushed to their limits together.
    const quint32 run = quint32(MessageCatalog::kMaxBytes) - 28 - kEntries * 8;
    testenv::writeFile(share + QStringLiteral("/de/LC_MESSAGES/gnome-shell.mo"),
        testenv::slicedCatalog(kEntries, run, 12, QByteArray(), 'x'));
    testenv::writeFile(share + QStringLiteral("/de/LC_MESSAGES/spectacle.mo"),
        testenv::slicedCatalog(kEntries, run, 0, QByteArray(1, '\0'), 'x'));
    testenv::writeFile(share + QStringLiteral("/de/LC_MESSAGES/xfce4-screenshooter.mo"),
        testenv::slicedCatalog(200000, 2500000, 12, QByteArray(), 'x'));
    // Compares the whole vocabulary, names as well as folders, so a single word taken from these
    // files would show.
    EXPECT_EQ(ScreenshotNames::installed({{"de"}, {share}}), ScreenshotNames::builtIn({"de"}));
}

TEST_F(ScreenshotWatcherTest, ATranslatedScreenshotFolderIsWatchedForEveryNewImage)
{
    only.reset();
    const QString home = qEnvironmentVariable("HOME");
    const QString pictures = home + QStringLiteral("/Pictures");
    QDir(pictures + QStringLiteral("/Screenshots")).removeRecursively();
    const QString german = pictures + QStringLiteral("/Bildschirmfotos");
    QDir().mkpath(german);
    // The languages are given but no catalogue folders, so Bildschirmfotos can only come from the
    // built-in words.
    catalogs = {{QStringLiteral("de_DE"), QStringLiteral("de")}, {}};
    watcher = makeWatcher();
    save(german, QStringLiteral("Bildschirmfoto vom 2026-12-13 21-40-00.png"));
    // No capture name, yet expected on the shelf: the translated folder counts as a screenshot
    // folder, whereas in Pictures itself this file would stay out.
    save(german, QStringLiteral("any picture.png"));
    settle();
    EXPECT_EQ(shelved(), (QStringList {"Bildschirmfoto vom 2026-12-13 21-40-00.png", "any picture.png"}));
    QDir(german).removeRecursively();
}

} // namespace
