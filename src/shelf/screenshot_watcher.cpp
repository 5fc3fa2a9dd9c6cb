/*
 * Finds new screenshots in the capture folders and puts them on the shelf.
 * ScreenshotWatcher::apply() posts a job that builds one ScreenshotScanEngine per folder on a
 * worker thread; an engine turns its folder's change signals into a delayed scan() and reports
 * each capture through a callback. ThreadHandoff carries these reports back to the watcher, so the
 * engines themselves never touch the shelf or the settings. The list of engines is filled, emptied
 * and deleted on the worker alone, which is why stopping is a posted job too.
 */
#include "shelf/screenshot_watcher.h"
#include "shelf/screenshot_names.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/paths/app_paths.h"
#include "platform/worker/area_worker.h"
#include "platform/worker/thread_handoff.h"
#include "shelf/shelf_store.h"
#include "shelf/shelf_text.h"

#include <QPointer>

ScreenshotScanEngine::ScreenshotScanEngine(Clock &clock, int debounceMs, WatchFactory makeWatch, QObject *parent)
    : QObject(parent)
    , m_debounceMs(debounceMs)
    , m_folder(new WatchedFolder(QStringLiteral("screenshots"), std::move(makeWatch), {}, this))
    , m_debounce(clock.createTimer(this))
{
    m_debounce->setSingleShot(true);
    // Queued to this engine's thread when the clock fires elsewhere (a test's manual clock).
    connect(m_debounce, &ClockTimer::timeout, this, &ScreenshotScanEngine::scan);
    // Each change starts the single-shot timer again, so a burst ends in one scan: with 500 ms,
    // changes at 0 and 300 ms give a scan at 800 ms.
    connect(m_folder, &WatchedFolder::changed, this, [this] { m_debounce->start(m_debounceMs); });
    connect(m_folder, &WatchedFolder::gone, this, [this] { m_debounce->stop(); });
    // The callback is looked up when the signal arrives, so it can be set after construction, but
    // before start() if the first report matters.
    connect(m_folder, &WatchedFolder::liveChanged, this, [this](bool live) {
        if (onLiveChanged)
            onLiveChanged(live);
    });
}

ScreenshotScanEngine::~ScreenshotScanEngine() = default;

bool ScreenshotScanEngine::isCapture(const FolderEntry &entry, bool dedicated, const ScreenshotNames::Matcher &names)
{
    // A folder named "shot.png" would pass the name test, so the kind of entry is settled first.
    if (!entry.statted || !entry.isFile)
        return false;
    return dedicated ? ScreenshotNames::isImageName(entry.name) : names.isKnownCaptureName(entry.name);
}

void ScreenshotScanEngine::start(const QString &directory, bool dedicated, ScreenshotNames::Matcher names)
{
    // A scan still pending from an earlier start must not run with the new folder's rules. Those
    // are set before the watch begins, because scan() reads them.
    m_debounce->stop();
    m_dedicated = dedicated;
    m_names = std::move(names);
    if (!m_folder->start(directory))
        DebugLog::write(
            [&] { return QStringLiteral("screenshots: cannot watch %1").arg(ShelfText::escaped(directory)); });
}

void ScreenshotScanEngine::stop()
{
    m_debounce->stop();
    m_folder->stop();
}

void ScreenshotScanEngine::scan()
{
    // Without a listing nothing is marked as known, so the next scan judges the same files.
    const auto items = m_folder->look();
    if (!items)
        return;
    for (const FolderEntry &e : *items) {
        // A file still open for writing is judged once its writer lets go of it.
        if (m_folder->isKnown(e.path) || m_folder->isBeingWritten(e.name))
            continue;
        // Remembered whether or not it is a capture, so each file is judged and reported once. A
        // file skipped above as still being written is not remembered, and a later scan takes it
        // up.
        m_folder->remember(e.path);
        if (isCapture(e, m_dedicated, m_names) && onCapture)
            onCapture(QUrl::fromLocalFile(e.path));
    }
}

// ---- watcher ----

struct ScreenshotWatcher::Engines
{
    // Shared between the watcher and its jobs, so a start job and the stop job after it reach the
    // same list although the watcher has dropped its own reference.
    QList<ScreenshotScanEngine *> list;
};

ScreenshotWatcher::ScreenshotWatcher(AppSettings &settings, ShelfStore &shelf, Clock &clock, WatchFactory makeWatch,
    int debounceMs, std::optional<QString> onlyFolder, CatalogLocations catalogs, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_shelf(shelf)
    , m_clock(clock)
    , m_makeWatch(std::move(makeWatch))
    , m_debounceMs(debounceMs)
    , m_onlyFolder(std::move(onlyFolder))
    , m_catalogs(std::move(catalogs))
    , m_worker(std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.screenshots")))
{ }

ScreenshotWatcher::~ScreenshotWatcher()
{
    // Released here only after the drain: the engines' list is last written on the worker.
    const auto engines = std::exchange(m_engines, nullptr);
    if (engines)
        m_worker->post([engines] { qDeleteAll(std::exchange(engines->list, {})); });
    // Also waits for start and stop jobs posted earlier: the engines use the clock by reference
    // and must be gone before the caller may destroy it.
    m_worker->drain();
}

QList<ScreenshotWatcher::CaptureFolder> ScreenshotWatcher::captureFolders(
    const std::optional<QString> &onlyFolder, const ScreenshotNames::Vocabulary &words)
{
    // A folder given outright counts as dedicated, so any new image in it is a capture and the
    // vocabulary is not used.
    if (onlyFolder)
        return {{*onlyFolder, true}};
    QList<CaptureFolder> folders;
    const QString pictures = AppPaths::picturesDir();
    // Each whether it exists or not: a desktop makes its folder at the first capture.
    for (const QString &name : words.folders) {
        // A name from a catalogue is a single folder name, never a path.
        if (name.contains(QLatin1Char('/')) || name == QLatin1String("..") || name == QLatin1String("."))
            continue;
        folders.append({pictures + QLatin1Char('/') + name, true});
    }
    // Comes after the dedicated folders, so a path already listed keeps its wider rule: a Desktop
    // set to Pictures/Screenshots stays dedicated. If Pictures and Desktop are the same path, it
    // is listed once.
    for (const QString &shared : {pictures, AppPaths::desktopDir()}) {
        const bool known
            = std::any_of(folders.cbegin(), folders.cend(), [&](const CaptureFolder &f) { return f.path == shared; });
        if (!known && !shared.isEmpty())
            folders.append({shared, false});
    }
    return folders;
}

void ScreenshotWatcher::apply()
{
    if (m_settings.addScreenshotsToShelf()) {
        if (m_started)
            return;
        m_started = true;
        // Tells runs apart after a quick off and on: a live report from run 1 that arrives during
        // run 2 finds m_started true again, and only the number shows it is stale.
        const int run = ++m_run;
        QPointer<ScreenshotWatcher> self(this);
        auto onCapture = [self](const QUrl &url) {
            ThreadHandoff::invoke(self.data(), [self, url] {
                // The setting may have been turned off while the capture was on its way, so it is
                // read again here, on the watcher's side.
                if (!self || !self->m_settings.addScreenshotsToShelf())
                    return;
                self->m_shelf.add({url});
                DebugLog::write(
                    [&] { return QStringLiteral("screenshots: added %1").arg(ShelfText::escaped(url.fileName())); });
                emit self->added(url);
            });
        };
        auto onLiveChanged = [self, run](const QString &path, bool live) {
            ThreadHandoff::invoke(self.data(), [self, run, path, live] {
                if (!self || self->m_run != run || !self->m_started)
                    return;
                if (live)
                    self->m_unwatched.removeAll(path);
                else if (!self->m_unwatched.contains(path))
                    self->m_unwatched.append(path);
                self->m_shelf.setUnwatched(path, !live);
            });
        };
        // A new list for each run, as the stop job of the run before may still be emptying the old
        // one.
        m_engines = std::make_shared<Engines>();
        // The folders and names are looked up on the worker: the desktop's catalogues are files.
        m_worker->post([engines = m_engines, clock = &m_clock, makeWatch = m_makeWatch, debounceMs = m_debounceMs,
                           only = m_onlyFolder, catalogs = m_catalogs, onCapture, onLiveChanged] {
            const ScreenshotNames::Vocabulary words
                = only ? ScreenshotNames::Vocabulary {} : ScreenshotNames::installed(catalogs);
            const ScreenshotNames::Matcher names(words.names);
            for (const CaptureFolder &folder : captureFolders(only, words)) {
                // Has no parent, since the watcher lives on another thread and Qt wants parent and
                // child on the same one; the list owns it instead. Both callbacks are set before
                // start(), which may already report.
                auto *engine = new ScreenshotScanEngine(*clock, debounceMs, makeWatch);
                engine->onCapture = onCapture;
                engine->onLiveChanged = [onLiveChanged, path = folder.path](bool live) { onLiveChanged(path, live); };
                engines->list.append(engine);
                engine->start(folder.path, folder.dedicated, names);
            }
        });
        return;
    }
    if (!m_started)
        return;
    // Cleared before the unwatched folders are, so a report still queued is dropped and cannot
    // mark a folder again.
    m_started = false;
    // The job takes the only reference: the list, written on the worker, is freed there too.
    if (m_engines)
        m_worker->post([engines = std::exchange(m_engines, nullptr)] {
            const QList<ScreenshotScanEngine *> list = std::exchange(engines->list, {});
            for (ScreenshotScanEngine *engine : list)
                engine->stop();
            qDeleteAll(list);
        });
    for (const QString &folder : std::exchange(m_unwatched, {}))
        m_shelf.setUnwatched(folder, false); // not watched at all now, and nothing to say
}

void ScreenshotWatcher::drain()
{
    m_worker->drain();
}
