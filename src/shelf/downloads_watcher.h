#pragma once

#include "platform/files/folder_listing.h"
#include "shelf/watched_folder.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class AreaWorker;
class Clock;
class LiveActivityCenter;
class QTimer;
class ShelfStore;

// One download in progress, found by its partial-download marker.
struct InProgressDownload
{
    QString id; // the marker's full path
    QString name;
    std::optional<double> progress;
    qint64 bytes = 0;
    QDateTime startedAt;
    friend bool operator==(const InProgressDownload &, const InProgressDownload &) = default;
};

// How long the downloads watcher waits: after the last folder event, between checks of a
// settling file, and between polls while a download runs.
struct DownloadsTiming
{
    int debounceMs = 300;
    int followUpMs = 500;
    int pollMs = 1000;
};

// Does the folder work of the downloads watcher on the thread it lives on: the watched folder,
// the debounce, the scans, the settle bookkeeping and the poll timer. Nothing polls unless a
// download runs or a new file settles. A file seen created by the watch is written in place
// under its final name (as command-line downloaders do): it starts to settle only once its
// writer has closed it. One that arrives by a rename, or any file while events are lost or
// cannot be had, settles by its size alone.
class DownloadsScanEngine final : public QObject
{
    Q_OBJECT
public:
    using Timing = DownloadsTiming;
    using WatchFactory = WatchedFolder::WatchFactory;

    // list: how the folder is listed; none: as it is on disk.
    DownloadsScanEngine(QString directory, Clock &clock, Timing timing, WatchFactory makeWatch,
        WatchedFolder::Lister list = {}, QObject *parent = nullptr);
    ~DownloadsScanEngine() override;

    // Called on the engine's thread after every scan that could list the folder.
    std::function<void(const QList<InProgressDownload> &active, const QStringList &finished)> onUpdate;
    // Called on the engine's thread when the folder stops or starts being followed by events.
    std::function<void(bool live)> onLiveChanged;

    // Takes the silent baseline and starts watching; call on the engine's thread.
    void start();
    void scan();

    [[nodiscard]] static std::optional<QString> markerSuffix(const QString &name);
    [[nodiscard]] static QString displayName(const QString &markerPath, const QString &suffix);
    struct ProgressInfo
    {
        qint64 bytes = 0;
        std::optional<qint64> total;
    };
    [[nodiscard]] static ProgressInfo progressInfo(const FolderEntry &marker, const QString &suffix);

    [[nodiscard]] const QString &directory() const { return m_directory; }
    [[nodiscard]] bool isPolling() const;
    // Nothing is due: no scan, follow-up or poll (tests).
    [[nodiscard]] bool isAtRest() const;

private:
    void scheduleScan();
    void scheduleFollowUp();
    void updatePolling();
    void folderGone();

    // The steps of one scan, in the order they run.
    struct Listing
    {
        const QList<FolderEntry> &items;
        std::vector<std::optional<QString>> suffixes; // per item: its marker suffix, if it is one
        QSet<QString> paths;
    };
    struct MarkerPass
    {
        QSet<QString> seen; // marker paths in this listing
        QSet<QString> runningNames; // the names their downloads will have
    };
    static Listing readListing(const QList<FolderEntry> &items);
    MarkerPass updateMarkers(const Listing &listing);
    // Forgets markers no longer listed; returns the names of their downloads.
    QSet<QString> dropVanishedMarkers(const QSet<QString> &seen);
    void addCandidates(const Listing &listing, const QSet<QString> &runningNames, const QSet<QString> &gone);
    // Returns the files that have stopped changing.
    QStringList advanceSettling(const Listing &listing, const QSet<QString> &runningNames);
    void rememberHandled(const QStringList &finished);
    [[nodiscard]] QList<InProgressDownload> activeDownloads() const;

    QString m_directory;
    Clock &m_clock;
    Timing m_timing;
    WatchedFolder *m_folder;
    QTimer *m_debounce = nullptr;
    QTimer *m_followUp = nullptr;
    QTimer *m_poll = nullptr;
    QStringList m_handled;
    QSet<QString> m_handledSet;
    QHash<QString, InProgressDownload> m_markers;
    struct Settle
    {
        qint64 size = 0;
        int stable = 0;
    };
    QHash<QString, Settle> m_settling;
};

// Watches the top level of the Downloads folder: running downloads become the "downloads" live
// activity, and each finished download is flashed, remembered and, when the setting is on, put
// on the shelf.
class DownloadsWatcher final : public QObject
{
    Q_OBJECT
public:
    // `makeWatch`: the folder watch, made on the watcher's worker thread.
    DownloadsWatcher(QString directory, AppSettings &settings, LiveActivityCenter &center, ShelfStore &shelf,
        Clock &clock, DownloadsScanEngine::WatchFactory makeWatch, DownloadsScanEngine::Timing timing = {},
        QObject *parent = nullptr);
    ~DownloadsWatcher() override;

    // Starts watching; only the first call counts.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    [[nodiscard]] const QList<InProgressDownload> &active() const { return m_active; }
    [[nodiscard]] const QList<QUrl> &recentlyFinished() const { return m_recentlyFinished; }
    [[nodiscard]] const QString &directory() const { return m_directory; }
    // Blocks until the engine is idle (tests, benchmarks).
    void drain();
    // Whether the engine has nothing due, asked on its thread (tests).
    [[nodiscard]] bool isAtRest();

    // Finished files reported in one turn of the event loop at most; more wait for the next.
    static constexpr qsizetype kFinishedPerTurn = 1000;

signals:
    void activeChanged();
    // Files that finished, oldest first: a batch of at most kFinishedPerTurn.
    void finished(const QList<QUrl> &urls);
    void published();

private:
    void publish(const QList<InProgressDownload> &active, const QStringList &finished);
    void reportFinished();

    QString m_directory;
    AppSettings &m_settings;
    LiveActivityCenter &m_center;
    ShelfStore &m_shelf;
    std::unique_ptr<AreaWorker> m_worker;
    DownloadsScanEngine *m_engine; // lives on the worker's thread
    bool m_started = false;
    QList<InProgressDownload> m_active;
    QList<QUrl> m_recentlyFinished;
    QStringList m_unreported; // finished, waiting for their turn
    bool m_reportQueued = false;
};
