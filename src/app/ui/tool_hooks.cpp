#include "app/ui/tool_hooks.h"

#include "app/focus_hooks.h"
#include "app/launch_options.h"
#include "app/notch_overlay_controller.h"
#include "core/debug_log.h"
#include "focus/pomodoro_model.h"
#include "insights/mileage.h"
#include "insights/mileage_card.h"
#include "insights/ui/mileage_share.h"
#include "insights/ui/wrapped_window.h"
#include "insights/wrapped_card.h"
#include "media/ui/setup_media.h"
#include "platform/clock/clock.h"
#include "shelf/image_converter.h"
#include "shelf/shelf_store.h"
#include "today/calendar_service.h"
#include "today/reminders_service.h"
#include "tools/dev_server_monitor.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace ToolHooks {
namespace {

// The four recap cards into a folder, one log line each.
void writeWrappedCards(const QString &folder, const WrappedSummary::Sources &sources, const QDateTime &now)
{
    for (WrappedPeriod period : WrappedPeriods::all) {
        const WrappedSummary s = WrappedSummary::make(period, now, sources);
        const WrappedCardOptions options {true, true, period == WrappedPeriod::lastMonth};
        if (const auto png = WrappedCard::png(WrappedCard::make(s, options))) {
            QFile file(QDir(folder).filePath(WrappedPeriods::rawValue(period) + QStringLiteral(".png")));
            if (file.open(QIODevice::WriteOnly))
                file.write(*png);
        }
        DebugLog::write([&] {
            return QStringLiteral("wrapped test: %1 %2 focus=%3 cursor=%4km top=%5 ai=%6 headline=%7")
                .arg(WrappedPeriods::rawValue(period), s.rangeText())
                .arg(s.focusBlocks)
                .arg(QString::asprintf("%.1f", s.cursorKm), s.topApp ? s.topApp->first : QStringLiteral("-"))
                .arg(s.aiTokens)
                .arg(s.highlight());
        });
    }
}

// The share menu as the dashboard's share button would open it: 300 points below the top of
// the main screen, at its centre.
void presentShare(NotchOverlayController &overlay, MileageShare &share)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect frame = screen ? screen->geometry() : QRect();
    QPointer<NotchOverlayController> guard(&overlay);
    share.present(QRect(frame.x() + frame.width() / 2, frame.y() + 300 - 12, 12, 12), [guard] {
        if (guard)
            guard->setExpanded(false, QStringLiteral("share"), true);
    });
}

// The mileage card into Downloads, then quit, as the shell quits.
void writeCardAndQuit(Mileage &mileage, const CardFiles::Saver &save, NotchOverlayController &overlay, Clock &clock)
{
    const auto saved = MileageCard::saveToDownloads(mileage.metersToday(), mileage.recentDays(7), save, clock.now());
    DebugLog::write([&] { return QStringLiteral("card: wrote ") + saved.value_or(QStringLiteral("nothing")); });
    if (overlay.quitApplication)
        overlay.quitApplication();
}

// "calendar", "reminders" or "camera" asks that service for access; any other value nothing.
void requestPermission(const QString &which, const Targets &t)
{
    if (which == QLatin1String("calendar"))
        t.calendar.requestAccess();
    else if (which == QLatin1String("reminders"))
        t.reminders.requestAccess();
    else if (which == QLatin1String("camera"))
        CameraHooks::requestAccess(t.camera);
}

} // namespace

void convertFile(ShelfStore &shelf, const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    shelf.add({url});
    const QString wanted = QDir::cleanPath(url.toLocalFile());
    const QList<ShelfItem> items = shelf.items(); // the loop's own: acting on an item changes the shelf
    for (const ShelfItem &item : items) {
        const std::optional<QString> resolved = item.resolvedPath();
        if (resolved && QDir::cleanPath(*resolved) == wanted) {
            shelf.convert(item, ImageConversion::jpg);
            return;
        }
    }
}

void openConversionChoices(ShelfStore &shelf)
{
    const QList<ShelfItem> items = shelf.items(); // the loop's own: acting on an item changes the shelf
    for (const ShelfItem &item : items) {
        const std::optional<QString> resolved = item.resolvedPath();
        if (resolved && shelf.isImage(*resolved)) {
            shelf.setConverting(item);
            return;
        }
    }
    shelf.setConverting(std::nullopt);
}

std::vector<StartupHooks::Action> schedule(const LaunchOptions &options, const Targets &t)
{
    using StartupHooks::Hook;
    if (options.pomodoroTest)
        FocusHooks::armTestBlock(t.pomodoro, t.clock, *options.pomodoroTest);
    else if (t.startFocusBlock)
        t.startFocusBlock(t.pomodoro);
    std::vector<StartupHooks::Action> hooks;
    if (options.testShare)
        hooks.push_back(
            {Hook::testShare, [&overlay = t.overlay, share = t.share] { presentShare(overlay, share.get()); }});
    if (options.wrappedOut)
        hooks.push_back(
            {Hook::wrappedOut, [folder = *options.wrappedOut, sources = t.wrappedSources, &clock = t.clock] {
                 writeWrappedCards(folder, sources(), clock.now());
             }});
    if (options.openWrapped)
        hooks.push_back({Hook::openWrapped, [window = t.wrappedWindow] { window.get().show(std::nullopt); }});
    // The scan runs on the monitor's worker rather than synchronously on the GUI thread, which
    // it could stall on another process's files, and the stop acts on its answer; so that its line
    // still comes first, the hooks due after this one wait until it is done (which may put them
    // past their own delay). A value that is no port schedules nothing and says nothing.
    if (const auto port = DevServerMonitor::hookPort(options.stopPort))
        hooks.push_back({Hook::stopPort, {}, [&devServers = t.devServers, port = *port](std::function<void()> done) {
                             devServers.stopPort(port, std::move(done));
                         }});
    if (options.convertFile)
        hooks.push_back(
            {Hook::convertFile, [&shelf = t.shelf, path = *options.convertFile] { convertFile(shelf, path); }});
    if (options.testConvert)
        hooks.push_back({Hook::convert, [&shelf = t.shelf] { openConversionChoices(shelf); }});
    if (options.testCard)
        hooks.push_back(
            {Hook::testCard, [&mileage = t.mileage, save = t.saveCard, &overlay = t.overlay, &clock = t.clock] {
                 writeCardAndQuit(mileage, save, overlay, clock);
             }});
    if (options.permission && !options.permission->isEmpty())
        hooks.push_back({Hook::permission, [which = *options.permission, t] { requestPermission(which, t); }});
    return hooks;
}

} // namespace ToolHooks
