// The shelf as the app's root sets it up: the screenshot watcher follows its setting.
#include "platform/files/disk_store_file.h"
#include "platform/files/fake_folder_watch.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/ui/setup_shelf.h"
#include "support/fake_app_context.h"
#include "support/test_env.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(SetupShelf, TheScreenshotWatcherFollowsItsSettingOnceTheAssignmentHasReturned)
{
    const QString dir = testenv::freshDir(QStringLiteral("setup-shelf"));
    FakeAppContext fake {dir + QStringLiteral("/history.json")};
    const AppContext &app = fake.app;
    AppSettings &settings = fake.settings;
    ShelfContext ctx {.app = app, .quit = fake.quit};
    ctx.file = std::make_shared<DiskStoreFile>(dir + QStringLiteral("/shelf.json"), ShelfStore::kFile);
    // The factory passes on the parent it is given, so the watch is a fake and the test does not
    // depend on the file system reporting changes.
    ctx.makeFolderWatch = [](QObject *parent) -> FolderWatch * { return new FakeFolderWatch(parent); };
    ctx.watchDownloads = false;
    ctx.screenshotFolder = testenv::freshDir(QStringLiteral("Screenshots"));

    ShelfArea area = setupShelf(ctx);
    ScreenshotWatcher &watcher = *area.screenshots;
    EXPECT_TRUE(watcher.isStarted());
    // The setter returns with the watcher still running. The change is picked up on the next pass
    // through the event loop, which is why each new value needs processEvents before the watcher's
    // state can be checked.
    settings.setAddScreenshotsToShelf(false);
    EXPECT_TRUE(watcher.isStarted()) << "the watcher re-reads the setting after the assignment";
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher.isStarted());
    settings.setAddScreenshotsToShelf(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(watcher.isStarted());
    // Drained while the fake context and its folders still exist.
    watcher.drain();
}

} // namespace
