#include "shelf/ui/setup_shelf.h"

#include "components/tool_pages.h"
#include "core/demo_mode.h"
#include "core/env_flags.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/files/file_clipboard.h"
#include "shelf/downloads_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/shelf_store.h"
#include "shelf/ui/shelf_view.h"

#include <QTimer>

namespace ShelfSetup {

void setupPage()
{
    ShelfStore &store = ShelfStore::shared();
    store.revealPaths = [](const QStringList &paths) { DesktopOpener::shared().revealFiles(paths); };
    store.openPath = [](const QString &path) { DesktopOpener::shared().openFile(path); };
    store.writeClipboard = [](const QList<QUrl> &files) { FileClipboard::write(files); };
    ToolPages::registerPage(Tab::shelf, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new ShelfView(ShelfStore::shared(), state, parent);
    });
}

void startWatchers()
{
    if (!DemoMode::isOn())
        DownloadsWatcher::shared().start();
    ScreenshotWatcher::shared().apply();
}

void scheduleTestHooks()
{
    if (const std::optional<QString> path = EnvFlags::value("PERCHKIT_TEST_CONVERT_FILE"))
        QTimer::singleShot(
            1500, &ShelfStore::shared(), [path = *path] { ShelfStore::shared().convertFileForTest(path); });
    if (EnvFlags::isSet("PERCHKIT_TEST_CONVERT"))
        QTimer::singleShot(1200, &ShelfStore::shared(), [] { ShelfStore::shared().openConversionChoicesForTest(); });
}

} // namespace ShelfSetup
