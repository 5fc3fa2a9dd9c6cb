// The shelf as the app's root sets it up: the screenshot watcher follows its setting.
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clipboard/fake_clipboard.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/fake_folder_watch.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/session/fake_login_session.h"
#include "platform/sound/recording_sound_player.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/ui/setup_shelf.h"
#include "support/test_env.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(SetupShelf, TheScreenshotWatcherFollowsItsSettingOnceTheAssignmentHasReturned)
{
    const QString dir = testenv::freshDir(QStringLiteral("setup-shelf"));
    ManualClock clock;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter activities {clock};
    WrappedHistory history {clock, dir + QStringLiteral("/history.json")};
    FakeDesktopOpener opener;
    FakeUserNotifier notifier;
    RecordingSoundPlayer sound;
    FakeLoginSession session;
    FakeClipboard clipboard;
    const AppContext app {clock, settings, store, activities, history, opener, clipboard, notifier, sound, session};
    ShelfContext ctx {.app = app};
    ctx.store.filePath = dir + QStringLiteral("/shelf.json");
    ctx.makeFolderWatch = [](QObject *parent) -> FolderWatch * { return new FakeFolderWatch(parent); };
    ctx.watchDownloads = false;
    ctx.screenshotFolder = testenv::freshDir(QStringLiteral("Screenshots"));

    ShelfArea area = setupShelf(ctx);
    ScreenshotWatcher &watcher = *area.screenshots;
    EXPECT_TRUE(watcher.isStarted());
    settings.setAddScreenshotsToShelf(false);
    EXPECT_TRUE(watcher.isStarted()) << "the watcher re-reads the setting after the assignment";
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher.isStarted());
    settings.setAddScreenshotsToShelf(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(watcher.isStarted());
    watcher.drain();
}

} // namespace
