#pragma once

#include "platform/files/folder_listing.h"
#include "platform/files/message_catalog.h"
#include "shelf/screenshot_names.h"
#include "shelf/watched_folder.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AreaWorker;
class Clock;
class ClockTimer;
class ShelfStore;

// Does the folder work of the screenshot watcher for one folder, on the thread it lives on. In a
// folder meant for screenshots any new image counts as a capture; in a shared one only a name a
// screenshot tool gives (ScreenshotNames). A file still being written is judged once, when it is
// closed after writing or moved in, or at the first look after events were lost.
class ScreenshotScanEngine final : public QObject
{
    Q_OBJECT
public:
    using WatchFactory = WatchedFolder::WatchFactory;

    ScreenshotScanEngine(Clock &clock, int debounceMs, WatchFactory makeWatch, QObject *parent = nullptr);
    ~ScreenshotScanEngine() override;

    // Called on the engine's thread for each new capture.
    std::function<void(const QUrl &capture)> onCapture;
    // Called on the engine's thread when the folder stops or starts being followed by events.
    std::function<void(bool live)> onLiveChanged;

    // Both on the engine's thread; a stop then a start takes a fresh baseline. `names`: what
    // counts as a capture's name in a shared folder.
    void start(
        const QString &directory, bool dedicated = true, ScreenshotNames::Matcher names = ScreenshotNames::Matcher());
    void stop();
    void scan();

    [[nodiscard]] static bool isCapture(
        const FolderEntry &entry, bool dedicated, const ScreenshotNames::Matcher &names = ScreenshotNames::Matcher());

private:
    int m_debounceMs;
    WatchedFolder *m_folder;
    bool m_dedicated = true;
    ScreenshotNames::Matcher m_names;
    ClockTimer *m_debounce;
};

// Puts every new screenshot on the shelf while the setting is on.
class ScreenshotWatcher final : public QObject
{
    Q_OBJECT
public:
    using WatchFactory = ScreenshotScanEngine::WatchFactory;
    // `makeWatch`: one folder watch per watched folder, made on the watcher's worker thread.
    // `onlyFolder`: the one folder to watch, in place of the standard ones. `catalogs`: where the
    // desktop's translations of its screenshot folder and names are, read at each start.
    ScreenshotWatcher(AppSettings &settings, ShelfStore &shelf, Clock &clock, WatchFactory makeWatch,
        int debounceMs = 500, std::optional<QString> onlyFolder = std::nullopt, CatalogLocations catalogs = {},
        QObject *parent = nullptr);
    ~ScreenshotWatcher() override;

    // Follows the setting: starts (with a fresh folder and baseline) or stops.
    void apply();
    [[nodiscard]] bool isStarted() const { return m_started; }

    struct CaptureFolder
    {
        QString path;
        bool dedicated = false; // meant for screenshots: any new image counts
        friend bool operator==(const CaptureFolder &, const CaptureFolder &) = default;
    };
    // `onlyFolder` alone when given; else each of the vocabulary's folders under
    // $XDG_PICTURES_DIR ("Screenshots", "Bildschirmfotos"…), there yet or not, then the shared
    // Pictures and Desktop folders, where the tools without a folder of their own save.
    [[nodiscard]] static QList<CaptureFolder> captureFolders(const std::optional<QString> &onlyFolder,
        const ScreenshotNames::Vocabulary &words = ScreenshotNames::builtIn({}));
    // Blocks until the engine is idle (tests).
    void drain();

signals:
    void added(const QUrl &url);

private:
    AppSettings &m_settings;
    ShelfStore &m_shelf;
    Clock &m_clock;
    WatchFactory m_makeWatch;
    int m_debounceMs;
    std::optional<QString> m_onlyFolder;
    CatalogLocations m_catalogs;
    std::unique_ptr<AreaWorker> m_worker;
    struct Engines;
    std::shared_ptr<Engines> m_engines; // one per folder, made and used on the worker
    QStringList m_unwatched; // folders this run reported as not followed live
    int m_run = 0; // counts starts: a report from an earlier run is dropped
    bool m_started = false;
};
