#include "core/app_settings.h"
#include "core/live_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "shelf/screenshot_names.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_store.h"
#include "shelf_fixture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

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
        auto w = std::make_unique<ScreenshotWatcher>(settings, *shelf, demo, 40, only);
        w->apply();
        w->drain();
        return w;
    }
    QStringList shelved() const
    {
        QStringList names;
        for (const ShelfItem &i : shelf->items())
            names.append(i.name);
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
};

TEST_F(ScreenshotWatcherTest, InTheScreenshotFolderEveryNewImageJoinsOnce)
{
    makeFile(captures, QStringLiteral("Screenshot from before.png"));
    auto watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    makeFile(captures, QStringLiteral("Screenshot from 2026-12-12 10-00-00.png"), "png");
    makeFile(captures, QStringLiteral("holiday.JPG"), "jpg");
    makeFile(captures, QStringLiteral("notes.txt"), "text");
    makeFile(captures, QStringLiteral(".tool-temp.png"), "png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.count() == 2; }, 3000));
    QTest::qWait(200);
    EXPECT_EQ(added.count(), 2);
    QStringList names = shelved();
    names.sort();
    EXPECT_EQ(names, (QStringList {"Screenshot from 2026-12-12 10-00-00.png", "holiday.JPG"}));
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
    auto watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    makeFile(pictures, QStringLiteral("Screenshot_20260101_120000.png"), "png");
    makeFile(pictures, QStringLiteral("holiday.jpg"), "jpg");
    makeFile(desktop, QStringLiteral("Bildschirmfoto vom 2026-01-01 12-00-00.png"), "png");
    makeFile(desktop, QStringLiteral("scan.png"), "png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.count() == 2; }, 3000));
    QTest::qWait(200);
    QStringList names = shelved();
    names.sort();
    EXPECT_EQ(names, (QStringList {"Bildschirmfoto vom 2026-01-01 12-00-00.png", "Screenshot_20260101_120000.png"}));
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
    auto watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    QFile file(captures + QStringLiteral("/Screenshot 2026-12-12 at 10.00.00.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half");
    file.flush();
    QTest::qWait(250);
    EXPECT_EQ(added.count(), 0) << "not judged while open for writing";
    file.write(" and the rest");
    file.close();
    ASSERT_TRUE(added.wait(3000));
    QTest::qWait(150);
    EXPECT_EQ(added.count(), 1);
}

TEST_F(ScreenshotWatcherTest, SwitchingOffAndOnTakesANewBaseline)
{
    auto watcher = makeWatcher();
    QSignalSpy added(watcher.get(), &ScreenshotWatcher::added);
    settings.setAddScreenshotsToShelf(false);
    watcher->apply();
    EXPECT_FALSE(watcher->isStarted());
    makeFile(captures, QStringLiteral("Screenshot while off.png"));
    QTest::qWait(150);
    settings.setAddScreenshotsToShelf(true);
    watcher->apply();
    watcher->drain();
    makeFile(captures, QStringLiteral("Screenshot after.png"));
    ASSERT_TRUE(added.wait(3000));
    QTest::qWait(150);
    EXPECT_EQ(shelved(), QStringList {"Screenshot after.png"});
}

TEST_F(ScreenshotWatcherTest, AMissingFolderIsLoggedAndDemoModeNeverWatches)
{
    shelftest::LogCapture log;
    const QString missing = captures + QStringLiteral("/not-there");
    only = missing;
    EXPECT_EQ(ScreenshotWatcher::captureFolders(only), (QList<ScreenshotWatcher::CaptureFolder> {{missing, true}}));
    auto watcher = makeWatcher();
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
