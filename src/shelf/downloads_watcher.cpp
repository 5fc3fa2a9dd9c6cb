#include "shelf/downloads_watcher.h"
#include "platform/files/whole_file.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/clock/clock.h"
#include "platform/paths/app_paths.h"
#include "platform/worker/area_worker.h"
#include "platform/worker/thread_handoff.h"
#include "shelf/shelf_store.h"
#include "shelf/shelf_text.h"
#include "shelf/watched_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr int kHandledCap = 200;
constexpr int kRecentCap = 10;
constexpr double kFinishedFlashSeconds = 4.0;

// Tested in this order against the lower-cased name; the first that ends it wins.
constexpr std::array<const char *, 5> kMarkerSuffixes {".download", ".crdownload", ".part", ".partial", ".tmp"};

using Plist = QHash<QString, QVariant>;

// The top-level dictionary of an XML property list: strings, integers and reals only.
std::optional<Plist> readPlist(const QString &path)
{
    // A download's few keys; a pipe, a device or a long file is not read.
    constexpr qint64 kMaxBytes = 256 * 1024;
    const WholeFile::Read file = WholeFile::read(path, kMaxBytes);
    if (!file)
        return std::nullopt;
    QXmlStreamReader xml(file.bytes);
    Plist dict;
    int depth = 0;
    QString key;
    bool inTopDict = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const auto name = xml.name();
            if (name == QLatin1String("dict") && !inTopDict && depth == 2) {
                inTopDict = true;
            } else if (inTopDict && depth == 3) {
                if (name == QLatin1String("key")) {
                    key = xml.readElementText();
                    --depth;
                } else if (name == QLatin1String("string")) {
                    dict.insert(key, xml.readElementText());
                    --depth;
                } else if (name == QLatin1String("integer")) {
                    bool ok = false;
                    const qint64 v = xml.readElementText().trimmed().toLongLong(&ok);
                    if (ok)
                        dict.insert(key, v);
                    --depth;
                } else if (name == QLatin1String("real")) {
                    bool ok = false;
                    const double v = xml.readElementText().trimmed().toDouble(&ok);
                    if (ok)
                        dict.insert(key, v);
                    --depth;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (xml.hasError() || !inTopDict)
        return std::nullopt;
    return dict;
}

std::optional<qint64> numberOf(const Plist &plist, const QString &key)
{
    const QVariant v = plist.value(key);
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double)
        return static_cast<qint64>(v.toDouble());
    return std::nullopt;
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// ---- engine ----

DownloadsScanEngine::DownloadsScanEngine(
    QString directory, Clock &clock, Timing timing, WatchFactory makeWatch, WatchedFolder::Lister list, QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_clock(clock)
    , m_timing(timing)
    , m_folder(new WatchedFolder(QStringLiteral("downloads"), std::move(makeWatch), std::move(list), this))
    , m_debounce(new QTimer(this))
    , m_followUp(new QTimer(this))
    , m_poll(new QTimer(this))
{
    m_debounce->setSingleShot(true);
    m_followUp->setSingleShot(true);
    connect(m_debounce, &QTimer::timeout, this, &DownloadsScanEngine::scan);
    connect(m_followUp, &QTimer::timeout, this, &DownloadsScanEngine::scan);
    connect(m_poll, &QTimer::timeout, this, &DownloadsScanEngine::scan);
    connect(m_folder, &WatchedFolder::changed, this, &DownloadsScanEngine::scheduleScan);
    connect(m_folder, &WatchedFolder::gone, this, &DownloadsScanEngine::folderGone);
    connect(m_folder, &WatchedFolder::liveChanged, this, [this](bool live) {
        if (onLiveChanged)
            onLiveChanged(live);
    });
}

DownloadsScanEngine::~DownloadsScanEngine() = default;

bool DownloadsScanEngine::isPolling() const
{
    return m_poll->isActive();
}

bool DownloadsScanEngine::isAtRest() const
{
    return !m_debounce->isActive() && !m_followUp->isActive() && !m_poll->isActive();
}

void DownloadsScanEngine::start()
{
    if (!m_folder->start(m_directory))
        DebugLog::write(QStringLiteral("downloads: cannot open folder for events"));
}

void DownloadsScanEngine::folderGone()
{
    // Nothing can run or settle in a folder that is not there; what was known and handled stays.
    m_debounce->stop();
    m_followUp->stop();
    m_markers.clear();
    m_settling.clear();
    updatePolling();
    if (onUpdate)
        onUpdate({}, {});
}

void DownloadsScanEngine::scheduleScan()
{
    m_debounce->start(m_timing.debounceMs);
}

void DownloadsScanEngine::scheduleFollowUp()
{
    // One follow-up at a time: a long copy never multiplies scans.
    if (!m_followUp->isActive())
        m_followUp->start(m_timing.followUpMs);
}

std::optional<QString> DownloadsScanEngine::markerSuffix(const QString &name)
{
    for (const char *suffix : kMarkerSuffixes)
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return QString::fromLatin1(suffix);
    return std::nullopt;
}

QString DownloadsScanEngine::displayName(const QString &markerPath, const QString &suffix)
{
    const QString fileName = fileNameOf(markerPath);
    QString name = fileName;
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        name.chop(suffix.size());
    if (suffix == QLatin1String(".download")) {
        if (const auto plist = readPlist(markerPath + QStringLiteral("/Info.plist"))) {
            const QString target = plist->value(QStringLiteral("DownloadEntryPath")).toString();
            if (!target.isEmpty())
                return fileNameOf(target);
        }
    }
    return name.isEmpty() ? fileName : name;
}

DownloadsScanEngine::ProgressInfo DownloadsScanEngine::progressInfo(const FolderEntry &marker, const QString &suffix)
{
    ProgressInfo info;
    if (suffix != QLatin1String(".download")) {
        info.bytes = marker.statted ? marker.size : 0;
        return info;
    }
    if (const auto plist = readPlist(marker.path + QStringLiteral("/Info.plist"))) {
        info.bytes = numberOf(*plist, QStringLiteral("DownloadEntryProgressBytesSoFar")).value_or(0);
        const std::optional<qint64> total = numberOf(*plist, QStringLiteral("DownloadEntryProgressTotalToLoad"));
        if (total && *total > 0)
            info.total = total;
        return info;
    }
    if (const auto inside = listFolder(marker.path)) {
        for (const FolderEntry &e : *inside)
            if (e.statted)
                info.bytes = std::max(info.bytes, e.size);
    }
    return info;
}

void DownloadsScanEngine::scan()
{
    // A listing error is not an empty folder: keep everything and try again later.
    const auto listed = m_folder->look();
    if (!listed)
        return;
    const Listing listing = readListing(*listed);
    const MarkerPass markers = updateMarkers(listing);
    const QSet<QString> gone = dropVanishedMarkers(markers.seen);
    addCandidates(listing, markers.runningNames, gone);
    const QStringList finished = advanceSettling(listing, markers.runningNames);

    if (!m_settling.isEmpty())
        scheduleFollowUp();
    rememberHandled(finished);
    updatePolling();
    if (onUpdate)
        onUpdate(activeDownloads(), finished);
}

DownloadsScanEngine::Listing DownloadsScanEngine::readListing(const QList<FolderEntry> &items)
{
    Listing listing {items, {}, {}};
    listing.paths.reserve(items.size());
    listing.suffixes.reserve(static_cast<size_t>(items.size()));
    for (const FolderEntry &e : items) {
        listing.paths.insert(e.path);
        listing.suffixes.push_back(markerSuffix(e.name));
    }
    return listing;
}

DownloadsScanEngine::MarkerPass DownloadsScanEngine::updateMarkers(const Listing &listing)
{
    MarkerPass pass;
    for (qsizetype i = 0; i < listing.items.size(); ++i) {
        const FolderEntry &e = listing.items.at(i);
        const std::optional<QString> &suffix = listing.suffixes[static_cast<size_t>(i)];
        if (!suffix)
            continue;
        pass.seen.insert(e.path);
        const QString name = displayName(e.path, *suffix);
        const ProgressInfo p = progressInfo(e, *suffix);
        std::optional<double> progress;
        if (p.total && *p.total > 0)
            progress = std::min(static_cast<double>(p.bytes) / static_cast<double>(*p.total), 1.0);
        pass.runningNames.insert(name);
        auto it = m_markers.find(e.path);
        if (it != m_markers.end()) {
            it->bytes = p.bytes;
            it->progress = progress;
            it->name = name;
        } else {
            m_markers.insert(e.path, InProgressDownload {e.path, name, progress, p.bytes, m_clock.now()});
            m_folder->remember(e.path);
            DebugLog::write([&] { return QStringLiteral("downloads: started %1").arg(ShelfText::escaped(name)); });
        }
    }
    return pass;
}

QSet<QString> DownloadsScanEngine::dropVanishedMarkers(const QSet<QString> &seen)
{
    QSet<QString> gone;
    const QStringList tracked = m_markers.keys();
    for (const QString &path : tracked) {
        if (seen.contains(path))
            continue;
        const InProgressDownload removed = m_markers.take(path);
        gone.insert(removed.name);
        DebugLog::write(
            [&] { return QStringLiteral("downloads: marker gone for %1").arg(ShelfText::escaped(removed.name)); });
    }
    return gone;
}

void DownloadsScanEngine::addCandidates(
    const Listing &listing, const QSet<QString> &runningNames, const QSet<QString> &gone)
{
    // A file named like a running download is its browser's placeholder.
    for (qsizetype i = 0; i < listing.items.size(); ++i) {
        const FolderEntry &e = listing.items.at(i);
        if (listing.suffixes[static_cast<size_t>(i)])
            continue;
        if (m_folder->isKnown(e.path) && !gone.contains(e.name))
            continue;
        if (m_handledSet.contains(e.path) || m_settling.contains(e.path))
            continue;
        m_folder->remember(e.path);
        if (runningNames.contains(e.name))
            continue;
        if (e.statted && e.isFile)
            m_settling.insert(e.path, Settle {e.size, 0});
    }
}

QStringList DownloadsScanEngine::advanceSettling(const Listing &listing, const QSet<QString> &runningNames)
{
    // The sizes this listing read.
    QHash<QString, qint64> sizes;
    if (!m_settling.isEmpty())
        for (const FolderEntry &e : listing.items)
            if (m_settling.contains(e.path))
                sizes.insert(e.path, e.statted ? e.size : 0);
    QStringList finished;
    const QStringList settlingPaths = m_settling.keys();
    for (const QString &path : settlingPaths) {
        if (!listing.paths.contains(path) || runningNames.contains(fileNameOf(path))) {
            m_settling.remove(path);
            continue;
        }
        Settle &s = m_settling[path];
        const qint64 size = sizes.value(path, 0);
        if (m_folder->isBeingWritten(fileNameOf(path))) {
            // Its writer still has it open: however long it pauses, it is not finished.
            s = Settle {size, 0};
            continue;
        }
        if (size != s.size) {
            s = Settle {size, 0};
            continue;
        }
        if (++s.stable >= 2) {
            m_settling.remove(path);
            finished.append(path);
        }
    }
    return finished;
}

void DownloadsScanEngine::rememberHandled(const QStringList &finished)
{
    for (const QString &path : finished) {
        if (m_handledSet.contains(path))
            continue;
        m_handled.append(path);
        m_handledSet.insert(path);
        while (m_handled.size() > kHandledCap)
            m_handledSet.remove(m_handled.takeFirst());
    }
}

QList<InProgressDownload> DownloadsScanEngine::activeDownloads() const
{
    QList<InProgressDownload> active = m_markers.values();
    std::stable_sort(active.begin(), active.end(), [](const InProgressDownload &a, const InProgressDownload &b) {
        if (a.startedAt != b.startedAt)
            return a.startedAt < b.startedAt;
        return a.id < b.id;
    });
    return active;
}

void DownloadsScanEngine::updatePolling()
{
    if (m_markers.isEmpty() && m_settling.isEmpty()) {
        m_poll->stop();
        m_followUp->stop();
        return;
    }
    if (!m_poll->isActive())
        m_poll->start(m_timing.pollMs);
}

// ---- watcher ----

DownloadsWatcher::DownloadsWatcher(QString directory, AppSettings &settings, LiveActivityCenter &center,
    ShelfStore &shelf, Clock &clock, DownloadsScanEngine::WatchFactory makeWatch, DownloadsScanEngine::Timing timing,
    QObject *parent)
    : QObject(parent)
    , m_directory(std::move(directory))
    , m_settings(settings)
    , m_center(center)
    , m_shelf(shelf)
    , m_worker(std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.downloads")))
    , m_engine(new DownloadsScanEngine(m_directory, clock, timing, std::move(makeWatch)))
{
    m_engine->moveToThread(m_worker->thread());
}

DownloadsWatcher::~DownloadsWatcher()
{
    DownloadsScanEngine *engine = m_engine;
    m_worker->post([engine] { delete engine; });
    m_worker->drain();
}

void DownloadsWatcher::start()
{
    if (m_started)
        return;
    m_started = true;
    QPointer<DownloadsWatcher> self(this);
    m_engine->onUpdate = [self](const QList<InProgressDownload> &active, const QStringList &finished) {
        ThreadHandoff::invoke(self.data(), [self, active, finished] {
            if (self)
                self->publish(active, finished);
        });
    };
    m_engine->onLiveChanged = [self, folder = m_directory](bool live) {
        ThreadHandoff::invoke(self.data(), [self, folder, live] {
            if (self)
                self->m_shelf.setUnwatched(folder, !live);
        });
    };
    DownloadsScanEngine *engine = m_engine;
    m_worker->post([engine] { engine->start(); });
}

void DownloadsWatcher::drain()
{
    m_worker->drain();
}

bool DownloadsWatcher::isAtRest()
{
    bool atRest = false;
    m_worker->post([this, &atRest] { atRest = m_engine->isAtRest(); });
    m_worker->drain();
    return atRest;
}

void DownloadsWatcher::publish(const QList<InProgressDownload> &active, const QStringList &finished)
{
    if (active != m_active) {
        m_active = active;
        emit activeChanged();
    }
    if (m_active.isEmpty())
        m_center.setEntry(LiveActivityCenter::Source::downloads, std::nullopt);
    else
        m_center.setEntry(LiveActivityCenter::Source::downloads,
            Activity::Download {m_active.first().name, m_active.first().progress});
    m_center.recompute();
    m_unreported += finished;
    reportFinished();
    emit published();
}

// A scan can finish thousands of files at once. They are reported in batches, one a turn of the
// event loop, each with one shelf step, one flash (only the last of several would stay) and one
// log line, so that the interface never waits long on them.
void DownloadsWatcher::reportFinished()
{
    if (m_unreported.isEmpty())
        return;
    const qsizetype n = std::min<qsizetype>(m_unreported.size(), kFinishedPerTurn);
    QList<QUrl> urls;
    urls.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        urls.append(QUrl::fromLocalFile(m_unreported.at(i)));
    const QString last = fileNameOf(m_unreported.at(n - 1));
    m_unreported.remove(0, n);
    if (m_settings.addDownloadsToShelf())
        m_shelf.add(urls);
    for (qsizetype i = std::max<qsizetype>(0, n - kRecentCap); i < n; ++i)
        m_recentlyFinished.prepend(urls.at(i));
    while (m_recentlyFinished.size() > kRecentCap)
        m_recentlyFinished.removeLast();
    m_center.flash(Activity::Download {last, 1.0}, kFinishedFlashSeconds);
    DebugLog::write([&] {
        return n == 1
            ? QStringLiteral("downloads: finished %1").arg(ShelfText::escaped(last))
            : QStringLiteral("downloads: finished %1 files, the last %2").arg(n).arg(ShelfText::escaped(last));
    });
    emit finished(urls);
    if (!m_unreported.isEmpty() && !m_reportQueued) {
        m_reportQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_reportQueued = false;
            reportFinished();
        });
    }
}
