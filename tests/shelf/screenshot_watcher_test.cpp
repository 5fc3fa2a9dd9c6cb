#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/fake_folder_watch.h"
#include "shelf/screenshot_names.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_store.h"
#include "shelf_fixture.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <mutex>

using shelftest::makeFile;

namespace {

class ScreenshotWatcherTest : public ::testing::Test
{
protected:
    ScreenshotWatcherTest()
        : captures(testenv::freshDir(QStringLiteral("Screenshots")))
        , settings(defaults, login)
        , center(clock)
    {
        only = captures;
        ShelfStore::Options o;
        o.filePath = testenv::freshDir(QStringLiteral("data")) + QStringLiteral("/shelf.json");
        shelf = std::make_unique<ShelfStore>(o, clock, center);
    }

    std::unique_ptr<ScreenshotWatcher> makeWatcher(bool demo = false)
    {
        auto w = std::make_unique<ScreenshotWatcher>(
            settings, *shelf, clock,
            [this](QObject *parent) {
                auto *watch = new FakeFolderWatch(parent);
                watch->canWatch = watchesCanWatch;
                const std::lock_guard lock(watchesLock);
                watches.append(watch);
                return watch;
            },
            demo, 40, only);
        w->apply();
        w->drain();
        return w;
    }
    // The fake watch of one folder, once its engine has started.
    FakeFolderWatch *watchOf(const QString &folder)
    {
        const std::lock_guard lock(watchesLock);
        for (auto it = watches.crbegin(); it != watches.crend(); ++it)
            if (*it && (*it)->startedPath == folder)
                return it->data();
        return nullptr;
    }
    // The folder reports events as the system would; they reach the engine on its thread.
    void report(const QString &folder, const QList<FolderEvent> &events)
    {
        FakeFolderWatch *watch = watchOf(folder);
        ASSERT_TRUE(watch) << folder;
        emit watch->changed(events);
        watcher->drain();
    }
    // A file written in place and closed, with both events.
    void save(const QString &folder, const QString &name, const QByteArray &bytes = "png")
    {
        makeFile(folder, name, bytes);
        report(folder, {{name, FolderEvent::Kind::created}, {name, FolderEvent::Kind::closedAfterWrite}});
    }
    // Lets the debounce run out and hands what it found to the shelf.
    void settle(qint64 ms = 40)
    {
        clock.advance(ms);
        watcher->drain();
        QCoreApplication::sendPostedEvents();
    }
    QStringList shelved() const
    {
        QStringList names;
        for (const ShelfItem &i : shelf->items())
            names.append(i.name);
        names.sort();
        return names;
    }

    QString captures;
    // The one folder watched; nothing: the standard ones.
    std::optional<QString> only;
    MemoryDefaultsStore defaults;
    FakeLoginItem login;
    AppSettings settings;
    ManualClock clock;
    LiveActivityCenter center;
    std::unique_ptr<ShelfStore> shelf;
    bool watchesCanWatch = true;
    std::mutex watchesLock;
    QList<QPointer<FakeFolderWatch>> watches; // made and deleted on the watcher's thread
    std::unique_ptr<ScreenshotWatcher> watcher;
};

TEST_F(ScreenshotWatcherTest, InTheScreenshotFolderEveryNewImageJoinsOnceAfterTheDebounce)
{
    makeFile(captures, QStringLiteral("Screenshot from before.png"));
    watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    save(captures, QStringLiteral("Screenshot from 2026-12-12 10-00-00.png"));
    save(captures, QStringLiteral("holiday.JPG"), "jpg");
    save(captures, QStringLiteral("notes.txt"), "text");
    save(captures, QStringLiteral(".tool-temp.png"));
    settle(39);
    EXPECT_EQ(added.count(), 0) << "nothing before the debounce runs out";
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
    only.reset();
    const QString home = qEnvironmentVariable("HOME");
    const QString pictures = home + QStringLiteral("/Pictures");
    const QString desktop = home + QStringLiteral("/Desktop");
    QDir(pictures + QStringLiteral("/Screenshots")).removeRecursively();
    QDir().mkpath(pictures);
    QDir().mkpath(desktop);
    watcher = makeWatcher();
    save(pictures, QStringLiteral("Screenshot_20260101_120000.png"));
    save(pictures, QStringLiteral("holiday.jpg"), "jpg");
    save(desktop, QStringLiteral("Bildschirmfoto vom 2026-01-01 12-00-00.png"));
    save(desktop, QStringLiteral("scan.png"));
    settle();
    EXPECT_EQ(shelved(), (QStringList {"Bildschirmfoto vom 2026-01-01 12-00-00.png", "Screenshot_20260101_120000.png"}));
}

TEST(ScreenshotNamesTest, KnownToolsAndTranslationsOnlyAsImages)
{
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("Screenshot from 2024-01-01 12-00-00.png"), true}, // GNOME
        {QStringLiteral("screenshot 2024.PNG"), true}, // any case
        {QStringLiteral("Screenshot_20240101_120000.png"), true}, // KDE
        {QStringLiteral("Screenshot_2024-01-01_12-00-00.jpg"), true}, // Xfce
        {QStringLiteral("Bildschirmfoto vom 2024-01-01 12-00-00.png"), true},
        {QStringLiteral("Capture d’écran du 2024-01-01 12-00-00.png"), true},
        {QStringLiteral("Capture d'écran du 2024-01-01 12-00-00.png"), true},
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

TEST_F(ScreenshotWatcherTest, AFileStillBeingWrittenIsJudgedWhenItIsClosed)
{
    watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    const QString name = QStringLiteral("Screenshot 2026-12-12 at 10.00.00.png");
    makeFile(captures, name, "half");
    report(captures, {{name, FolderEvent::Kind::created}});
    settle(500);
    EXPECT_EQ(added.count(), 0) << "not judged while open for writing";
    report(captures, {{name, FolderEvent::Kind::closedAfterWrite}});
    settle();
    EXPECT_EQ(added.count(), 1);
}

TEST_F(ScreenshotWatcherTest, SwitchingOffAndOnTakesANewBaseline)
{
    watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    settings.setAddScreenshotsToShelf(false);
    watcher->apply();
    EXPECT_FALSE(watcher->isStarted());
    makeFile(captures, QStringLiteral("Screenshot while off.png"));
    settings.setAddScreenshotsToShelf(true);
    watcher->apply();
    watcher->drain();
    {
        const std::lock_guard lock(watchesLock);
        ASSERT_EQ(watches.size(), 2);
        EXPECT_FALSE(watches.first()) << "the first watch went with its engine";
    }
    save(captures, QStringLiteral("Screenshot after.png"));
    report(captures, {{QStringLiteral("Screenshot while off.png"), FolderEvent::Kind::closedAfterWrite}});
    settle();
    EXPECT_EQ(shelved(), QStringList {"Screenshot after.png"});
}

TEST_F(ScreenshotWatcherTest, AMissingFolderIsLoggedAndDemoModeNeverWatches)
{
    shelftest::LogCapture log;
    const QString missing = captures + QStringLiteral("/not-there");
    only = missing;
    EXPECT_EQ(ScreenshotWatcher::captureFolders(only), (QList<ScreenshotWatcher::CaptureFolder> {{missing, true}}));
    watchesCanWatch = false;
    watcher = makeWatcher();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("screenshots: cannot watch ") + missing))
        << log.lines().join('\n').toStdString();
    auto demo = makeWatcher(true);
    EXPECT_FALSE(demo->isStarted());
}

TEST(ScreenshotFolder, TheScreenshotsFolderWhenItExistsThenPicturesAndTheDesktop)
{
    using F = ScreenshotWatcher::CaptureFolder;
    const QString home = qEnvironmentVariable("HOME");
    const QString screenshots = home + QStringLiteral("/Pictures/Screenshots");
    QDir(screenshots).removeRecursively();
    const F pictures {home + QStringLiteral("/Pictures"), false};
    const F desktop {home + QStringLiteral("/Desktop"), false};
    EXPECT_EQ(ScreenshotWatcher::captureFolders(std::nullopt), (QList<F> {pictures, desktop}));
    QDir().mkpath(screenshots);
    EXPECT_EQ(ScreenshotWatcher::captureFolders(std::nullopt), (QList<F> {{screenshots, true}, pictures, desktop}));
    QDir(screenshots).removeRecursively();
}

} // namespace
