#include "shelf/screenshot_watcher.h"
#include "shelf/screenshot_names.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/notification_names.h"
#include "platform/bus/app_bus.h"
#include "platform/clock/clock.h"
#include "platform/installed.h"
#include "platform/paths/app_paths.h"
#include "platform/worker/area_worker.h"
#include "platform/worker/thread_handoff.h"
#include "shelf/shelf_store.h"
#include "shelf/shelf_text.h"

#include <QFileInfo>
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

bool ScreenshotScanEngine::isCapture(const FolderEntry &entry, bool dedicated)
{
    if (!entry.statted || !entry.isFile)
        return false;
    return dedicated ? ScreenshotNames::isImageName(entry.name) : ScreenshotNames::isKnownCaptureName(entry.name);
}

void ScreenshotScanEngine::start(const QString &directory, bool dedicated)
{
    stop();
    m_directory = directory;
    m_dedicated = dedicated;
    m_baseline.take(lister, m_directory);
    m_watch = m_makeWatch(this);
    connect(m_watch, &FolderWatch::changed, this, &ScreenshotScanEngine::noteEvents);
    connect(m_watch, &FolderWatch::overflowed, this, [this] { m_debounce->start(m_debounceMs); });
    connect(m_watch, &FolderWatch::folderGone, this, [this] {
        m_debounce->stop();
        m_beingWritten.clear();
    });
    connect(m_watch, &FolderWatch::folderBack, this, [this] {
        m_baseline.forget();
        m_baseline.take(lister, m_directory);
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
    for (const FolderEvent &e : events) {
        switch (e.kind) {
        case FolderEvent::Kind::created:
            if (!e.isFolder)
                m_beingWritten.insert(e.name);
            break;
        case FolderEvent::Kind::closedAfterWrite:
        case FolderEvent::Kind::movedIn:
        case FolderEvent::Kind::removed:
        case FolderEvent::Kind::movedOut:
            m_beingWritten.remove(e.name);
            break;
        }
    }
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
        if (isCapture(e, m_dedicated) && onCapture)
            onCapture(QUrl::fromLocalFile(e.path));
    }
    m_baseline.known.intersect(current);
}

// ---- watcher ----

ScreenshotWatcher::ScreenshotWatcher(AppSettings &settings, ShelfStore &shelf, Clock &clock, WatchFactory makeWatch,
    bool demo, int debounceMs, std::optional<QString> onlyFolder, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_shelf(shelf)
    , m_clock(clock)
    , m_makeWatch(std::move(makeWatch))
    , m_demo(demo)
    , m_debounceMs(debounceMs)
    , m_onlyFolder(std::move(onlyFolder))
    , m_worker(std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.screenshots")))
{ }

ScreenshotWatcher::~ScreenshotWatcher()
{
    const QList<ScreenshotScanEngine *> engines = std::exchange(m_engines, {});
    m_worker->post([engines] { qDeleteAll(engines); });
    m_worker->drain();
}

ScreenshotWatcher &ScreenshotWatcher::shared()
{
    return Installed<ScreenshotWatcher>::get("ScreenshotWatcher");
}

QList<ScreenshotWatcher::CaptureFolder> ScreenshotWatcher::captureFolders(const std::optional<QString> &onlyFolder)
{
    if (onlyFolder)
        return {{*onlyFolder, true}};
    QList<CaptureFolder> folders;
    const QString screenshots = AppPaths::picturesDir() + QStringLiteral("/Screenshots");
    if (QFileInfo(screenshots).isDir())
        folders.append({screenshots, true});
    for (const QString &shared : {AppPaths::picturesDir(), AppPaths::desktopDir()}) {
        const bool known
            = std::any_of(folders.cbegin(), folders.cend(), [&](const CaptureFolder &f) { return f.path == shared; });
        if (!known && !shared.isEmpty())
            folders.append({shared, false});
    }
    return folders;
}

void ScreenshotWatcher::apply()
{
    if (m_settings.addScreenshotsToShelf() && !m_demo) {
        if (m_started)
            return;
        m_started = true;
        QPointer<ScreenshotWatcher> self(this);
        for (const CaptureFolder &folder : captureFolders(m_onlyFolder)) {
            auto *engine = new ScreenshotScanEngine(m_clock, m_debounceMs, m_makeWatch);
            engine->moveToThread(m_worker->thread());
            engine->onCapture = [self](const QUrl &url) {
                ThreadHandoff::invoke(self.data(), [self, url] {
                    if (!self || !self->m_settings.addScreenshotsToShelf())
                        return;
                    self->m_shelf.add({url});
                    DebugLog::write([&] {
                        return QStringLiteral("screenshots: added %1").arg(ShelfText::escaped(url.fileName()));
                    });
                    emit self->added(url);
                });
            };
            engine->onLiveChanged = [self, path = folder.path](bool live) {
                ThreadHandoff::invoke(self.data(), [self, path, live] {
                    if (self)
                        self->m_shelf.setUnwatched(path, !live);
                });
            };
            m_engines.append(engine);
            m_folders.append(folder.path);
            m_worker->post([engine, folder] { engine->start(folder.path, folder.dedicated); });
        }
        return;
    }
    if (!m_started)
        return;
    m_started = false;
    const QList<ScreenshotScanEngine *> engines = std::exchange(m_engines, {});
    m_worker->post([engines] {
        for (ScreenshotScanEngine *engine : engines)
            engine->stop();
        qDeleteAll(engines);
    });
    for (const QString &folder : std::exchange(m_folders, {}))
        m_shelf.setUnwatched(folder, false); // not watched at all now, and nothing to say
}

void ScreenshotWatcher::drain()
{
    m_worker->drain();
}
