#pragma once

#include "platform/files/quit_saves.h"
#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"
#include "shelf/image_converter.h"
#include "shelf/shelf_item.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class HeifDecoder;
class Clock;
class ClockTimer;
class LiveActivityCenter;
class QMimeData;

// The shelf: at most 30 files parked by the user, newest first, kept in "shelf.json". It alone
// decides what is new and saves; it also carries the conversion state the page shows (the open
// convert strip, the items being converted, the last result line).
class ShelfStore final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCapacity = 30;
    // A longer file is kept aside unread: thirty entries take a few kilobytes. A file that cannot
    // be used is kept aside only once a save would replace it. Deliberately kept, not simply
    // overwritten by the next change: a shelf list someone else wrote is never lost to a save.
    static constexpr StoreFile::Options kFile {.maxBytes = 2 * 1024 * 1024,
        .asideWhen = StoreFile::AsideWhen::beforeFirstWrite,
        .unreadable = StoreFile::Unreadable::aside};

    // Makes the converted copy in the first of the folders that takes it (off the GUI thread).
    using Convert = std::function<std::variant<QString, ImageConverter::Failure>(
        const QString &source, ImageConversion conversion, const QStringList &folders)>;
    struct Options
    {
        Clock &clock;
        LiveActivityCenter &center;
        QString downloadsDir = {}; // second place for converted copies
        QString convertedDir = {}; // last place for converted copies
        // Reads HEIF and AVIF pictures; none: they are not offered for conversion.
        const HeifDecoder *heif = nullptr;
        // Empty: ImageConverter::convert with the decoder above.
        Convert convert = {};
    };
    // file: where the list is kept ("shelf.json" on disk, only read, or in memory: a run that
    // keeps nothing); quit: the quit that waits for the shelf's saves.
    ShelfStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent = nullptr);
    ~ShelfStore() override;

    [[nodiscard]] const QList<ShelfItem> &items() const { return m_items; }
    [[nodiscard]] bool isDropTargeted() const { return m_dropTargeted; }
    void setDropTargeted(bool targeted);
    [[nodiscard]] const std::optional<ShelfItem> &converting() const { return m_converting; }
    void setConverting(const std::optional<ShelfItem> &item);
    [[nodiscard]] const QSet<QUuid> &busy() const { return m_busy; }
    [[nodiscard]] const std::optional<QString> &convertMessage() const { return m_convertMessage; }
    // Whether the file is a picture the shelf can convert, and the conversions it offers.
    [[nodiscard]] bool isImage(const QString &path) const { return ImageConverter::isImage(m_options.heif, path); }
    [[nodiscard]] QList<ImageConversion> conversions(const QString &path) const
    {
        return ImageConverter::options(m_options.heif, path);
    }

    // A folder the downloads or screenshot watcher cannot follow by events now (the system gave
    // no watch) and looks at on a timer instead; the page says so in one line.
    void setUnwatched(const QString &folder, bool unwatched);
    // "" while every folder is watched live.
    [[nodiscard]] QString watchNotice() const;

    // Adds the files among urls that exist and are not on the shelf yet, the last given first, in
    // one step: a batch of any size changes the list once and is saved once.
    void add(const QList<QUrl> &urls);
    void remove(const ShelfItem &item);
    void clear();
    // A drop: accepted when it carries any URL; only its files are added.
    bool handleDrop(const QMimeData *data);
    // Shows the file selected in the file manager; nothing for a file that is gone.
    void reveal(const ShelfItem &item);
    // Opens the file with its default application; nothing for a file that is gone.
    void open(const ShelfItem &item);
    // Puts the files that still exist on the clipboard; nothing when none does.
    void copyToClipboard(const QList<ShelfItem> &items);
    // Converts the item's file into a new file beside it (or elsewhere) and shelves that.
    void convert(const ShelfItem &item, ImageConversion conversion);

    // Saves are written on the store's own thread, the newest list winning; this waits, within
    // a deadline, until every save handed out so far is on disk (tests); false when a save was
    // still running then.
    bool flush();

    // The file's form: compact, with every slash inside a string escaped, as it has always been
    // written. Reading leaves out the entries it cannot read; nothing when it is no list.
    [[nodiscard]] static QByteArray encode(const QList<ShelfItem> &items);
    [[nodiscard]] static std::optional<QList<ShelfItem>> decode(const QByteArray &bytes);

    // Where the store hands files to the desktop; set by the app, recorded by tests.
    std::function<void(const QStringList &paths)> revealPaths;
    std::function<void(const QString &path)> openPath;
    std::function<void(const QList<QUrl> &files)> writeClipboard;
    // Runs a conversion off the GUI thread; tests may run it inline.
    std::function<void(std::function<void()>)> runInBackground;

signals:
    void itemsChanged();
    void dropTargetedChanged();
    void convertingChanged();
    void busyChanged();
    void convertMessageChanged();
    void watchNoticeChanged();

private:
    void load();
    void save();
    [[nodiscard]] SaveQueue::Job saveJob();
    void setItems(QList<ShelfItem> items);
    void adoptSaved(const QList<ShelfItem> &written, const QList<ShelfItem> &from);
    void showMessage(const QString &text);
    void finishConversion(const ShelfItem &item, const QString &sourcePath, ImageConversion conversion,
        const std::variant<QString, ImageConverter::Failure> &outcome);

    Options m_options;
    Clock &m_clock;
    LiveActivityCenter &m_center;
    QList<ShelfItem> m_items;
    QList<ShelfItem> m_saved; // as last read or written: what this copy changed is measured from it
    std::shared_ptr<StoreFile> m_file;
    bool m_dropTargeted = false;
    std::optional<ShelfItem> m_converting;
    QStringList m_unwatched; // in the order they went blind
    QSet<QUuid> m_busy;
    std::optional<QString> m_convertMessage;
    ClockTimer *m_messageWork;
    SaveQueue m_saves;
};
