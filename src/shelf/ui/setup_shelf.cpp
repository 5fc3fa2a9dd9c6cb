#include "shelf/ui/setup_shelf.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "platform/desktop/desktop_opener.h"
#include "shelf/downloads_watcher.h"
#include "shelf/screenshot_watcher.h"
#include "shelf/ui/shelf_view.h"

ShelfArea::ShelfArea() = default;
ShelfArea::ShelfArea(ShelfArea &&) noexcept = default;
ShelfArea &ShelfArea::operator=(ShelfArea &&) noexcept = default;

ShelfArea::~ShelfArea()
{
    // The watchers hand files to the store until they go.
    screenshots.reset();
    downloads.reset();
}

ShelfArea setupShelf(const ShelfContext &ctx)
{
    const AppContext &app = ctx.app;
    ShelfArea area;
    area.store = std::make_unique<ShelfStore>(ctx.file, ctx.quit,
        ShelfStore::Options {.clock = app.clock,
            .center = app.activities,
            .downloadsDir = ctx.downloadsDir,
            .convertedDir = ctx.convertedDir,
            .heif = ctx.heif,
            .convert = ctx.convert});
    ShelfStore &store = *area.store;
    DesktopOpener &opener = app.opener;
    store.revealPaths = [&opener](const QStringList &paths) { opener.revealFiles(paths); };
    store.openPath = [&opener](const QString &path) { opener.openFile(path); };
    store.writeClipboard = ctx.writeClipboard;
    ToolPages::registerPage(Tab::shelf,
        [&store](NotchState &state, QWidget *parent) -> QWidget * { return new ShelfView(store, state, parent); });

    if (ctx.watchDownloads) {
        area.downloads = std::make_unique<DownloadsWatcher>(
            ctx.downloadsDir, app.settings, app.activities, store, app.clock, ctx.makeFolderWatch);
        area.downloads->start();
    }
    if (!ctx.watchScreenshots)
        return area;
    area.screenshots = std::make_unique<ScreenshotWatcher>(
        app.settings, store, app.clock, ctx.makeFolderWatch, 500, ctx.screenshotFolder, ctx.screenshotCatalogs);
    ScreenshotWatcher &screenshots = *area.screenshots;
    QObject::connect(&app.settings, &AppSettings::screenshotSettingsChanged, &screenshots, &ScreenshotWatcher::apply);
    screenshots.apply();
    return area;
}
