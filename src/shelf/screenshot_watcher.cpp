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
    , m_makeWatch(std::move(makeWatch))
    , m_debounce(clock.createTimer(this))
{
    Q_ASSERT(m_makeWatch);
    lister = [](const QString &folder, QString *error) { return listFolder(folder, error); };
    m_debounce->setSingleShot(true);
    // Queued to this engine's thread when the clock fires elsewhere (a test's manual clock).
    connect(m_debounce, &ClockTimer::timeout, this, &ScreenshotScanEngine::scan);
}

ScreenshotScanEngine::~ScreenshotScanEngine() = default;

bool ScreenshotScanEngine::isCapture(const FolderEntry &entry, bool dedicated, const ScreenshotNames::Matcher &names)
{
    if (!entry.statted || !entry.isFile)
        return false;
    return dedicated ? ScreenshotNames::isImageName(entry.name) : names.isKnownCaptureName(entry.name);
}

void ScreenshotScanEngine::start(const QString &directory, bool dedicated, ScreenshotNames::Matcher names)
{
    stop();
    m_directory = directory;
    m_dedicated = dedicated;
    m_names = std::move(names);
    m_baseline.take(lister, m_directory);
    m_watch = m_makeWatch(this);
    connect(m_watch, &FolderWatch::changed, this, &ScreenshotScanEngine::noteEvents);
    connect(m_watch, &FolderWatch::overflowed, this, [this] { m_debounce->start(m_debounceMs); });
    connect(m_watch, &FolderWatch::folderGone, this, [this] {
        DebugLog::write([&] { return QStringLiteral("screenshots: %1 is gone").arg(ShelfText::escaped(m_directory)); });
        m_debounce->stop();
        m_beingWritten.clear();
    });
    connect(m_watch, &FolderWatch::folderBack, this, [this](bool made) {
        m_baseline.forget();
        m_beingWritten.clear();
        if (!made) {
            m_baseline.take(lister, m_directory);
            return;
        }
        // Made while we waited (the desktop makes it for its first capture): everything in it is
        // new, and what came before its watch began has no event: look now.
        m_baseline.takeEmpty(m_directory);
        m_debounce->start(m_debounceMs);
    });
    connect(m_watch, &FolderWatch::liveChanged, this, [this](bool live) {
        DebugLog::write([&] {
            return QStringLiteral("screenshots: %1 %2")
                .arg(live ? QStringLiteral("watching by events again:")
                          : QStringLiteral("no folder watch to be had, looking on a timer:"),
                    ShelfText::escaped(m_directory));
        });
        if (onLiveChanged)
            onLiveChanged(live);
    });
    if (!m_watch->start(m_directory))
        DebugLog::write(
            [&] { return QStringLiteral("screenshots: cannot watch %1").arg(ShelfText::escaped(m_directory)); });
}

void ScreenshotScanEngine::stop()
{
    if (m_watch) {
        m_watch->stop();
        delete m_watch;
        m_watch = nullptr;
    }
    m_debounce->stop();
    m_baseline.reset();
    m_beingWritten.clear();
}

void ScreenshotScanEngine::noteEvents(const QList<FolderEvent> &events)
{
    noteOpenWrites(m_beingWritten, events);
    m_debounce->start(m_debounceMs);
}

void ScreenshotScanEngine::scan()
{
    if (m_directory.isEmpty())
        return;
    const auto items = m_baseline.list(lister, m_directory);
    if (!items)
        return;
    if (!m_baseline.isTaken()) {
        m_baseline.take(lister, m_directory);
        return;
    }
    QSet<QString> current;
    for (const FolderEntry &e : *items) {
        current.insert(e.path);
        if (m_baseline.known.contains(e.path) || m_beingWritten.contains(e.name))
            continue;
        m_baseline.known.insert(e.path);
        if (isCapture(e, m_dedicated, m_names) && onCapture)
            onCapture(QUrl::fromLocalFile(e.path));
    }
    m_baseline.known.intersect(current);
}

// ---- watcher ----

struct ScreenshotWatcher::Engines
{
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
    m_worker->drain();
}

QList<ScreenshotWatcher::CaptureFolder> ScreenshotWatcher::captureFolders(
    const std::optional<QString> &onlyFolder, const ScreenshotNames::Vocabulary &words)
{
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
        const int run = ++m_run;
        QPointer<ScreenshotWatcher> self(this);
        auto onCapture = [self](const QUrl &url) {
            ThreadHandoff::invoke(self.data(), [self, url] {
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
        m_engines = std::make_shared<Engines>();
        // The folders and names are looked up on the worker: the desktop's catalogues are files.
        m_worker->post([engines = m_engines, clock = &m_clock, makeWatch = m_makeWatch, debounceMs = m_debounceMs,
                           only = m_onlyFolder, catalogs = m_catalogs, onCapture, onLiveChanged] {
            const ScreenshotNames::Vocabulary words
                = only ? ScreenshotNames::Vocabulary {} : ScreenshotNames::installed(catalogs);
            const ScreenshotNames::Matcher names(words.names);
            for (const CaptureFolder &folder : captureFolders(only, words)) {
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
