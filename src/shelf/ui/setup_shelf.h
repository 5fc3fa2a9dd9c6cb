#pragma once

#include "platform/files/message_catalog.h"
#include "platform/files/quit_saves.h"
#include "shelf/shelf_store.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

struct AppContext;
class DownloadsWatcher;
class FolderWatch;
class QObject;
class ScreenshotWatcher;

// What the shelf is built over; the app's root chooses it.
struct ShelfContext
{
    const AppContext &app;
    // The quit that waits for the shelf's saves.
    QuitSaves &quit;
    // Where the list is kept, where converted copies go, and how they are made (empty: the real
    // conversion, with the decoder).
    std::shared_ptr<StoreFile> file = {};
    QString downloadsDir = {};
    QString convertedDir = {};
    const HeifDecoder *heif = nullptr;
    ShelfStore::Convert convert = {};
    // Puts files on the clipboard ("Copy").
    std::function<void(const QList<QUrl> &files)> writeClipboard = {};
    // Makes a folder watch for the downloads and screenshot watchers, on their worker threads.
    std::function<FolderWatch *(QObject *parent)> makeFolderWatch = {};
    // Finished downloads come to the shelf; off: the Downloads folder is not watched at all.
    bool watchDownloads = true;
    // New screenshots come to the shelf while the setting is on; off: never (no watcher is made).
    bool watchScreenshots = true;
    // The one folder screenshots are looked for in; nothing: the standard ones.
    std::optional<QString> screenshotFolder = {};
    // Where the desktop's translations of its screenshot folder and names are, in which languages.
    CatalogLocations screenshotCatalogs = {};
};

// The shelf's store, its page, and the watchers that bring downloads and screenshots to it.
struct ShelfArea
{
    std::unique_ptr<ShelfStore> store;
    std::unique_ptr<DownloadsWatcher> downloads;
    std::unique_ptr<ScreenshotWatcher> screenshots;

    ShelfArea();
    ShelfArea(ShelfArea &&) noexcept;
    ShelfArea &operator=(ShelfArea &&) noexcept;
    ~ShelfArea();
};

// Wires the shelf into the app: its page, the desktop (open, show in folder, clipboard) and the
// watchers in start-up order: downloads, then screenshots.
[[nodiscard]] ShelfArea setupShelf(const ShelfContext &ctx);
