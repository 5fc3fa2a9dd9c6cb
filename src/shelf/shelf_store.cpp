/*
 * Holds the shelf's list in memory, reads it from its file at construction and writes changes back
 * through a save queue. After loading, the list is replaced as a whole by setItems(), which
 * signals; add(), remove() and clear() also request a save. A finished save comes back to
 * adoptSaved(), which folds in what another copy wrote and asks for no further save. A conversion
 * leaves through runInBackground and returns in finishConversion(), which shelves the new file by
 * way of add().
 */
#include "shelf/shelf_store.h"

#include "core/byte_format.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/clock/clock.h"
#include "platform/files/file_bookmark.h"
#include "platform/files/folder_watch.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_jobs.h"
#include "platform/files/store_json.h"
#include "platform/worker/thread_handoff.h"
#include "shelf/shelf_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPointer>
#include <QThreadPool>

namespace {
constexpr qint64 kMessageMs = 4000;
constexpr double kConvertFlashSeconds = 3.0;

// Cleans the path so that two spellings of one place compare equal as strings: "/a/x/../b.png"
// becomes "/a/b.png". Links are not resolved, and add() cleans the paths already on the shelf in
// the same way.
QString standardizedPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

} // namespace

QByteArray ShelfStore::encode(const QList<ShelfItem> &items)
{
    QJsonArray array;
    for (const ShelfItem &item : items)
        array.append(item.toJson());
    return StoreJson::compact(QJsonDocument(array), StoreJson::Slashes::escaped);
}

// Unlike load(), this neither logs nor stops at kCapacity. The cut comes in saveJob() after
// sorting, so it falls on the oldest entries and not on whatever stands last in the file.
std::optional<QList<ShelfItem>> ShelfStore::decode(const QByteArray &bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    if (!doc.isArray())
        return std::nullopt;
    QList<ShelfItem> items;
    for (const QJsonValue &value : doc.array())
        if (value.isObject())
            if (std::optional<ShelfItem> item = ShelfItem::fromJson(value.toObject(), nullptr))
                items.append(std::move(*item));
    return items;
}

// Passes m_saved along with m_items so that changes made here can be told from those made
// elsewhere. With A and B in m_saved but only A in m_items, B was removed here; a C found only in
// the file was added by another copy.
SaveQueue::Job ShelfStore::saveJob()
{
    const auto idOf = [](const ShelfItem &i) { return i.id; };
    // Another copy of the app may have shelved files since: they stay, newest first as always.
    return SaveJobs::records<ShelfItem>(
        m_file, m_clock.now(), m_saved, m_items, {&encode, &decode}, idOf,
        [this](const Result<> &saved, const QList<ShelfItem> &written, const QList<ShelfItem> &from) {
            // Asked before the result is looked at, so a file moved aside is logged even when the
            // save itself failed.
            if (const std::optional<QString> aside = m_file->takeAside())
                DebugLog::write([&] {
                    return QStringLiteral("shelf: kept the earlier shelf file as %1").arg(ShelfText::escaped(*aside));
                });
            // On failure m_saved stays as it was, so the unsaved changes still show as differences
            // at the next save.
            if (!saved) {
                DebugLog::write([&] { return QStringLiteral("shelf: cannot save shelf.json: %1").arg(saved.error()); });
                return;
            }
            adoptSaved(written, from);
        },
        [](QList<ShelfItem> &merged) {
            // Stable, so entries with the same addedAt keep the order the merge gave them.
            std::stable_sort(merged.begin(), merged.end(),
                [](const ShelfItem &a, const ShelfItem &b) { return a.addedAt > b.addedAt; });
            // Cut only after sorting: of 33 merged entries the three oldest go.
            if (merged.size() > kCapacity)
                merged.resize(kCapacity);
        });
}

// m_clock and m_center are bound from m_options because options has been moved from by then. This
// relies on m_options being declared before both of them in the class.
ShelfStore::ShelfStore(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_clock(m_options.clock)
    , m_center(m_options.center)
    , m_file(std::move(file))
    , m_messageWork(m_clock.createTimer(this))
    , m_saves(QStringLiteral("com.halvardon.velmora.shelf"), [this] { return saveJob(); }, {.saves = &quit})
{
    m_messageWork->setSingleShot(true);
    connect(m_messageWork, &ClockTimer::timeout, this, [this] {
        m_convertMessage.reset();
        emit convertMessageChanged();
    });
    runInBackground = [](std::function<void()> job) {
        ThreadHandoff::queue(
            [](std::function<void()> wrapped) { QThreadPool::globalInstance()->start(std::move(wrapped)); },
            std::move(job));
    };
    load();
}

ShelfStore::~ShelfStore()
{
    // Finishes the saves while the members that the save callbacks reach through this still exist.
    flush();
}

bool ShelfStore::flush()
{
    return m_saves.finish();
}

// Each early return leaves m_items and m_saved empty, so the shelf starts empty and what is added
// later counts as new.
void ShelfStore::load()
{
    const StoreFile::Read read = m_file->read(m_clock.now());
    if (!read) {
        DebugLog::write([&] {
            return QStringLiteral("shelf: cannot read %1: %2").arg(ShelfText::escaped(m_file->path()), read.error());
        });
        return;
    }
    // The read succeeded but gave no content, which is no error and is not logged.
    if (!*read)
        return;
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(**read, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        const QString why
            = error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an array");
        m_file->unusable(m_clock.now(), why);
        DebugLog::write([&] {
            return QStringLiteral(
                "shelf: %1 is not a list (%2); starting empty, the file is kept aside at the next save")
                .arg(ShelfText::escaped(m_file->path()), why);
        });
        return;
    }
    const QJsonArray array = doc.array();
    QList<ShelfItem> items;
    // Only usable entries count towards the limit: when entry 0 of 31 is malformed, entries 1 to
    // 30 are still loaded.
    for (qsizetype i = 0; i < array.size() && items.size() < kCapacity; ++i) {
        // Preset for a value that is no object; for an object, fromJson() supplies the reason
        // instead.
        QString why = QStringLiteral("is not an object");
        std::optional<ShelfItem> item
            = array.at(i).isObject() ? ShelfItem::fromJson(array.at(i).toObject(), &why) : std::nullopt;
        if (!item) {
            // Kept aside before the save that would drop the entry.
            m_file->unusable(m_clock.now(), why);
            DebugLog::write(
                [&] { return QStringLiteral("shelf: skipped entry %1 of shelf.json: %2").arg(i).arg(why); });
            continue;
        }
        items.append(std::move(*item));
    }
    // Set directly, without itemsChanged: load() runs inside the constructor, before a caller can
    // have connected to the store.
    m_items = std::move(items);
    // Starting equal means that nothing counts as changed here until the list is next edited.
    m_saved = m_items;
}

void ShelfStore::save()
{
    m_saves.request();
}

// What a save wrote may hold another copy's files: the shelf shows them, with what changed here
// since the save began on top.
void ShelfStore::adoptSaved(const QList<ShelfItem> &written, const QList<ShelfItem> &from)
{
    // Moves on even when the visible list stays the same, since the next save has to be compared
    // with what is on disk now.
    m_saved = written;
    // If the save began with A, C was added here meanwhile and the file now holds A and B, the
    // shelf ends up with A, B and C. C needs no save request from here, as the add() that brought
    // it made one.
    QList<ShelfItem> items = StoreMerge::records(from, m_items, written, [](const ShelfItem &i) { return i.id; });
    if (items != m_items)
        setItems(std::move(items));
}

// Signals without comparing, so a caller that wants silence for an unchanged list checks first, as
// adoptSaved() and remove() do.
void ShelfStore::setItems(QList<ShelfItem> items)
{
    m_items = std::move(items);
    emit itemsChanged();
}

void ShelfStore::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    emit dropTargetedChanged();
}

// Compares the whole item, not just its id; an empty value means that no item is being picked for
// conversion.
void ShelfStore::setConverting(const std::optional<ShelfItem> &item)
{
    if (m_converting == item)
        return;
    m_converting = item;
    emit convertingChanged();
}

void ShelfStore::add(const QList<QUrl> &urls)
{
    // Only entries that resolve now are compared, so a shelved file that is gone blocks nothing.
    QSet<QString> onShelf;
    for (const ShelfItem &item : std::as_const(m_items))
        if (const std::optional<QString> path = item.resolvedPath())
            onShelf.insert(QDir::cleanPath(*path));
    // The new paths in the order given, each once.
    QStringList paths;
    QSet<QString> seen;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = standardizedPath(url);
        if (path.isEmpty() || onShelf.contains(path) || seen.contains(path))
            continue;
        seen.insert(path);
        paths.append(path);
    }
    // Only the newest few can stay: the files are looked at from the last given back, and no
    // further than the shelf holds.
    QList<ShelfItem> added;
    // Given 40 new paths that can all be added, this takes indexes 39 down to 10 and never touches
    // the first ten. A path that is missing or gets no bookmark uses up no place, so the walk goes
    // on past it.
    for (qsizetype i = paths.size() - 1; i >= 0 && added.size() < kCapacity; --i) {
        const QString &path = paths.at(i);
        if (!QFileInfo::exists(path))
            continue;
        const std::optional<QByteArray> bookmark = FileBookmark::create(path);
        if (!bookmark)
            continue;
        added.append(ShelfItem {QUuid::createUuid(), *bookmark, QFileInfo(path).fileName(), m_clock.now()});
    }
    if (added.isEmpty())
        return;
    // New entries go in front, so the cut below takes from the old end: 4 added to 28 make 32, and
    // the last two fall off.
    QList<ShelfItem> next = std::move(added);
    next.append(m_items);
    if (next.size() > kCapacity)
        next.resize(kCapacity);
    setItems(std::move(next));
    save();
}

void ShelfStore::remove(const ShelfItem &item)
{
    QList<ShelfItem> next = m_items;
    // Matched by id alone, so a caller's copy still works if its other fields have since changed.
    const auto removed = next.removeIf([&](const ShelfItem &i) { return i.id == item.id; });
    if (removed > 0)
        setItems(std::move(next));
    save();
}

void ShelfStore::clear()
{
    setItems({});
    save();
}

bool ShelfStore::handleDrop(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return false;
    // The URLs are copied out now because the mime data need not outlive the drop event, while
    // add() runs later from the event loop.
    QList<QUrl> files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.append(url);
    // Added after the drop has been answered, as loading a drop's items would be.
    QPointer<ShelfStore> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, files] {
            if (self)
                self->add(files);
        },
        Qt::QueuedConnection);
    return true;
}

void ShelfStore::reveal(const ShelfItem &item)
{
    const std::optional<QString> path = item.resolvedPath();
    // The hook may be unset, and calling an empty std::function would throw.
    if (path && revealPaths)
        revealPaths({*path});
}

void ShelfStore::open(const ShelfItem &item)
{
    const std::optional<QString> path = item.resolvedPath();
    if (path && openPath)
        openPath(*path);
}

void ShelfStore::copyToClipboard(const QList<ShelfItem> &items)
{
    QList<QUrl> urls;
    for (const ShelfItem &item : items)
        if (const std::optional<QString> path = item.resolvedPath())
            urls.append(QUrl::fromLocalFile(*path));
    // With nothing to copy, the clipboard keeps what it had instead of being emptied.
    if (urls.isEmpty() || !writeClipboard)
        return;
    writeClipboard(urls);
}

// The timer is started anew with each message; when it fires, the handler set up in the
// constructor clears the text.
void ShelfStore::showMessage(const QString &text)
{
    m_convertMessage = text;
    emit convertMessageChanged();
    m_messageWork->start(kMessageMs);
}

void ShelfStore::convert(const ShelfItem &item, ImageConversion conversion)
{
    const std::optional<QString> source = item.resolvedPath();
    // One conversion per item at a time; other items may be converted meanwhile. The id stays in
    // m_busy until finishConversion() takes it out.
    if (!source || m_busy.contains(item.id))
        return;
    setConverting(std::nullopt);
    m_busy.insert(item.id);
    emit busyChanged();
    const QStringList folders = ImageConverter::destinations(*source, m_options.downloadsDir, m_options.convertedDir);
    QPointer<ShelfStore> self(this);
    const QString sourcePath = *source;
    // The function and its arguments are copied into the job, so the worker does not read the
    // store's options. The decoder is captured as a bare pointer and has to outlive the job.
    auto make = m_options.convert;
    if (!make)
        make = [heif = m_options.heif](const QString &from, ImageConversion c, const QStringList &to) {
            return ImageConverter::convert(heif, from, c, to);
        };
    runInBackground([self, item, sourcePath, conversion, folders, make] {
        const auto outcome = make(sourcePath, conversion, folders);
        if (!self)
            return;
        // The outcome changes members and emits signals, so it is handed back to the store's
        // thread. The pointer is tested once more there, as the store may have been destroyed
        // while the call was waiting.
        ThreadHandoff::invoke(self.data(), [self, item, sourcePath, conversion, outcome] {
            if (self)
                self->finishConversion(item, sourcePath, conversion, outcome);
        });
    });
}

void ShelfStore::finishConversion(const ShelfItem &item, const QString &sourcePath, ImageConversion conversion,
    const std::variant<QString, ImageConverter::Failure> &outcome)
{
    // Cleared before the outcome is looked at, so a failed item can be tried again.
    m_busy.remove(item.id);
    emit busyChanged();
    const QString sourceName = QFileInfo(sourcePath).fileName();
    if (const auto *failure = std::get_if<ImageConverter::Failure>(&outcome)) {
        showMessage(ImageConverter::failureText(*failure));
        DebugLog::write([&] {
            return QStringLiteral("shelf: convert failed for %1: %2")
                .arg(ShelfText::escaped(sourceName), ImageConverter::failureCaseName(*failure));
        });
        return;
    }
    const QString newPath = std::get<QString>(outcome);
    const QString newName = QFileInfo(newPath).fileName();
    // Goes through the same checks as files the user adds: a result whose path is already shelved
    // gets no second entry, though the message still appears.
    add({QUrl::fromLocalFile(newPath)});
    const QFileInfo info(newPath);
    QString message = QStringLiteral("Saved ") + newName;
    // The size is left out when the new file has already vanished.
    if (info.exists())
        message += QStringLiteral(", ") + formatByteCount(info.size());
    showMessage(message);
    m_center.flash(Activity::Download {newName, 1.0}, kConvertFlashSeconds);
    DebugLog::write([&] {
        return QStringLiteral("shelf: converted %1 with %2 to %3")
            .arg(ShelfText::escaped(sourceName), ImageConversions::rawValue(conversion), ShelfText::escaped(newPath));
    });
}

void ShelfStore::setUnwatched(const QString &folder, bool unwatched)
{
    // Nothing to do when the state already matches, so a folder is listed at most once and the
    // signal marks a real change.
    if (unwatched == m_unwatched.contains(folder))
        return;
    if (unwatched)
        m_unwatched.append(folder);
    else
        m_unwatched.removeAll(folder);
    emit watchNoticeChanged();
}

QString ShelfStore::watchNotice() const
{
    if (m_unwatched.isEmpty())
        return {};
    QStringList names;
    // Only the last part of each path is shown: "/data/Downloads" and "/data/Pictures" give
    // "Downloads, Pictures".
    for (const QString &folder : m_unwatched)
        names.append(QFileInfo(folder).fileName());
    return QStringLiteral("Not watching %1 live (system limit): checked every %2 s")
        .arg(names.join(QStringLiteral(", ")))
        .arg(FolderWatch::kRetryMs / 1000);
}
