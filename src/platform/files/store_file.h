#pragma once

#include "platform/files/shared_save.h"
#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <memory>
#include <mutex>
#include <optional>

// A store's one file: read whole as the store starts, written whole by its saves on the store's
// save worker. It guards the user's data: a file the store cannot use, found at the load or put
// there by another program later, is kept aside (moved out of the way, as "<name>.corrupt-<time>":
// the file aside) before anything is written in its place, and one that cannot be moved is never
// written over for the rest of the run. When that happens is the store's AsideWhen. A link to a
// file the store can use is written through; a link to one it cannot is kept aside itself, and
// what it points to is left untouched. Three kinds, each in its own file: on
// disk, shared with other copies of the app (DiskStoreFile); read from disk and never written,
// moved or tidied (ReadOnlyStoreFile: a demo over the user's own files); in memory for the run
// (MemoryStoreFile: a run that keeps nothing, tests). What differs between the stores is in their
// Options.
class StoreFile
{
public:
    // When a file the store cannot use is kept aside.
    enum class AsideWhen {
        atLoad, // as it is found
        beforeFirstWrite, // only once a save would replace it: a run that changes nothing leaves it
    };
    // What becomes of a file that cannot be read at all (no permission, an I/O error, a folder
    // in its place). A file that is read but not usable (undecodable, too large, a pipe or a
    // device) is always kept aside.
    enum class Unreadable {
        aside, // kept aside like an undecodable one
        left, // left where it is and never written over this run, as is a link to nothing
    };
    struct Options
    {
        // A longer file is not read but kept aside.
        qint64 maxBytes = 0;
        AsideWhen asideWhen = AsideWhen::atLoad;
        Unreadable unreadable = Unreadable::left;
        // Whose cut-short saves the first read removes: those of every store file in the folder
        // this accepts by name (a folder of day files); none: the file's own.
        bool (*isStoreFile)(QStringView name) = nullptr;
    };

    enum class State {
        missing, // nothing there (yet): the first save makes it
        loaded,
        aside, // not usable: kept aside, or to be before the first write
        left, // not usable and not moved: never written over
    };

    // What read gives: the bytes, nothing when there is no file, or why it cannot be used.
    using Read = Result<std::optional<QByteArray>>;

    explicit StoreFile(QString path);
    virtual ~StoreFile();
    StoreFile(const StoreFile &) = delete;
    StoreFile &operator=(const StoreFile &) = delete;

    [[nodiscard]] const QString &path() const { return m_path; }
    // The whole file, once, as the store starts. A file that cannot be used is kept aside or left
    // as the options say.
    [[nodiscard]] virtual Read read(const QDateTime &now) = 0;
    // The store could not decode what read gave (why): it is kept aside as the options say.
    virtual void unusable(const QDateTime &now, const QString &why) = 0;
    // On the store's save worker: writes what merge gives. merge is handed what another program
    // wrote since this copy last read or wrote the file, if one did, and again what one writes
    // while the save runs (SharedSave::Round); given what it cannot decode, it gives nothing, and
    // that file is kept aside (as at `now`) before the write. A file waiting to be kept aside is
    // moved first. A failure when nothing was written.
    [[nodiscard]] virtual Result<> write(const QDateTime &now, const SharedSave::Merge &merge) = 0;
    // When the content last changed, when that is known.
    [[nodiscard]] virtual std::optional<QDateTime> modificationTime() const = 0;
    // Whether the file is ever written: not a read-only one, whose store has nothing to save.
    [[nodiscard]] virtual bool writes() const { return true; }
    // Another file of this kind in this file's folder (a store kept as a file a day): one written
    // as this one is, or, onlyRead, one read and never written, moved or tidied (a day gone by,
    // looked at). An empty one for the memory kind.
    enum class Use { same, onlyRead };
    [[nodiscard]] virtual std::shared_ptr<StoreFile> beside(const QString &name, Use use = Use::same) const = 0;

    [[nodiscard]] State state() const;
    // Where the file aside is; empty until one was kept aside.
    [[nodiscard]] QString asidePath() const;
    // The file kept aside since the last call, once: for the store's own line in its log.
    [[nodiscard]] std::optional<QString> takeAside();
    // The line a store logs about a file it could not use (why): where it is and what becomes
    // of it.
    [[nodiscard]] QString unusableLine(const QString &why) const;

protected:
    // The path of the file named name in this file's folder.
    [[nodiscard]] QString besidePath(const QString &name) const;
    // When the file at the path last changed on disk, when there is one and that can be read.
    [[nodiscard]] std::optional<QDateTime> changedOnDisk() const;
    // What a read gives that found the file's bytes, or no file: loaded or missing.
    [[nodiscard]] Read found(std::optional<QByteArray> bytes);
    void setState(State state);
    // The file was kept aside as aside.
    void noteAside(const QString &aside);
    // Not usable and not moved, for this reason: never written over.
    void leave(const QString &why);
    [[nodiscard]] QString leftBecause() const;

private:
    const QString m_path;
    // The store's thread reads what its save worker sets.
    mutable std::mutex m_lock;
    State m_state = State::missing;
    QString m_aside;
    bool m_asideTold = false;
    QString m_leftBecause;
};
