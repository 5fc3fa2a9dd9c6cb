#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// Writes a file whole: the new content is written to a temporary beside the file, put on the
// disk, and replaces the old by a rename, so a reader (or a start after a crash) finds the old
// content or the new, never a mix. A write that fails (a full disk, a read-only folder) leaves
// the old file as it was and is logged once until a write of that file succeeds again. A link is
// written through to the file it names, which keeps its permission bits; a missing file is
// created with the mode the umask leaves.
namespace WholeFile {

// Whose file is replaced.
enum class Owner {
    app, // the app's own (a store's)
    someoneElse, // another program's (an agent's settings): it keeps its owner and group where
                 // the process may set them (running as root), and one its owner made read-only,
                 // or that is no regular file, is refused rather than replaced
};
Result<> replace(const QString &path, const QByteArray &bytes, Owner owner = Owner::app);

// Writes bytes whole into a new file in folder, never over or through anything already there:
// named "<stem>.<extension>", or "<stem> 2.<extension>", "<stem> 3.<extension>"… while a name is
// taken (by a file, a folder, a link, even one to nothing) or skip refuses its path. Gives the
// path written, or why nothing was: the folder refuses a new file, the write fails (the part
// written is removed), or no name up to kMaxNumbered is free.
inline constexpr int kMaxNumbered = 9999;
Result<QString> writeNew(const QString &folder, const QString &stem, const QString &extension, const QByteArray &bytes,
    const std::function<bool(const QString &path)> &skip = {});

// Moves an unreadable file (or whatever sits at path) out of the way for the user, as
// "<path>.corrupt-<yyyyMMdd-HHmmss of at>", with "-2", "-3"… when that name is taken: an earlier
// copy is never replaced, and two files kept aside in the same second both stay. Gives the new
// path, or the reason it could not be moved.
Result<QString> keepAside(const QString &path, const QDateTime &at);

// What tells a file from another and from itself changed: the same file, unchanged, keeps its
// device, inode, size and modification time.
struct Stamp
{
    qint64 device = -1;
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    bool operator==(const Stamp &) const = default;
};
// The file at path, through its links; nothing when there is none.
[[nodiscard]] std::optional<Stamp> stampAt(const QString &path);
// The file open as fd.
[[nodiscard]] std::optional<Stamp> stampOf(int fd);

// Reading files the app did not make itself, or that someone may have replaced: a file may be a
// FIFO, a device or gigabytes long. Opening never blocks (O_NONBLOCK), links are followed, and
// anything but a regular file, or one larger than maxBytes, is refused before a byte is read.
enum class Outcome {
    opened, // read, for read()
    missing, // nothing at the path, or a link to nothing
    refused, // a pipe, a device, a socket: no regular file
    tooLarge, // larger than the caller's limit (or grew past it while read)
    failed, // could not be opened or read (permissions, a link loop, an I/O error, a folder)
};

// An open file, closed with the object.
class OpenFile final
{
public:
    OpenFile() = default;
    explicit OpenFile(int fd)
        : m_fd(fd)
    { }
    OpenFile(OpenFile &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    OpenFile &operator=(OpenFile &&other) noexcept;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile();

    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }
    // Gives the descriptor up to the caller, who closes it.
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

struct Opened
{
    Outcome outcome = Outcome::failed;
    OpenFile file; // open when outcome is `opened`
    qint64 size = 0; // the file's size when opened
    QString error; // why, when not opened
};

enum class Access { readOnly, readWrite };
// Opens a regular file by the rules above; maxBytes < 0 sets no limit on the size.
[[nodiscard]] Opened open(const QString &path, qint64 maxBytes, Access access = Access::readOnly);
// The same for a path in the file system's own bytes (a name that is not valid text).
[[nodiscard]] Opened openNative(const QByteArray &path, qint64 maxBytes, Access access = Access::readOnly);

struct Read
{
    Outcome outcome = Outcome::failed;
    QByteArray bytes; // the whole file when outcome is `opened`
    QString error;
    explicit operator bool() const { return outcome == Outcome::opened; }
};
// Reads a whole regular file of at most maxBytes; one that grows past the limit while it is read
// is refused too.
[[nodiscard]] Read read(const QString &path, qint64 maxBytes);
[[nodiscard]] Read readNative(const QByteArray &path, qint64 maxBytes);
// The same for a file opened already (open()), which stays open; one that was not opened gives
// why.
[[nodiscard]] Read read(const Opened &opened, qint64 maxBytes);

// The app's own file replaced in one step where the file system allows it, for a save that must
// not lose what another program writes (SharedSave). The new content is written whole to a
// temporary beside the file (the one its links lead to) and put on the disk, then exchanged with
// the file in place (renameat2 RENAME_EXCHANGE): what the exchange displaced sits at the
// temporary's name, where it can be looked at and put back. Failures are logged as replace()'s.
class Replacement final
{
public:
    // Writes bytes for the file at path; why not when the temporary cannot be made or written.
    [[nodiscard]] static Result<Replacement> write(const QString &path, const QByteArray &bytes);
    Replacement(Replacement &&other) noexcept;
    Replacement &operator=(Replacement &&other) = delete;
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;
    // Removes the temporary while it holds what was written, and nothing else.
    ~Replacement();

    // The written file as it is at the path once in place, taken from the file written.
    [[nodiscard]] const Stamp &written() const { return m_written; }

    enum class Placed {
        exchanged, // the file that was there sits at the temporary's name: displacedStamp()
        intoEmpty, // there was none
        // The file system exchanges no names (some network and FUSE ones): nothing changed.
        unsupported,
    };
    // Puts what was written in the file's place, or, after putBack(), what came back with it.
    [[nodiscard]] Result<Placed> place();
    // Where the file system exchanges no names: renames what was written over what is there.
    [[nodiscard]] Result<> renameOver();

    // After an exchange, the file that was in place, now at the temporary's name: its stamp (not
    // through a link) and an open for reading it by open()'s rules (a link to anything is
    // refused: it cannot be taken in).
    [[nodiscard]] std::optional<Stamp> displacedStamp() const;
    [[nodiscard]] Opened openDisplaced(qint64 maxBytes) const;
    // Exchanges the two again: the displaced file is in place once more. What comes back to the
    // temporary's name is what was written (true, removed with this object), or, where another
    // program renamed a file over it in the moment between, that file (false), which no one
    // removes: place() it, or keepAside() it.
    [[nodiscard]] Result<bool> putBack();
    // Removes what the temporary's name holds after an exchange: what was there before, which the
    // save has taken in or wrote itself.
    void removeDisplaced();
    // Keeps what the temporary's name holds aside for the user, as keepAside() keeps the file
    // aside (named after the file in place); gives where.
    [[nodiscard]] Result<QString> keepAside(const QDateTime &at);

private:
    Replacement(QString path, QByteArray target, QByteArray temporary, Stamp written);

    QString m_path;
    QByteArray m_target; // the file replaced: path, or where its links lead
    QByteArray m_temporary;
    Stamp m_written;
    bool m_holdsWritten = true; // the temporary's name holds what was written
};

// A writer killed during a save leaves its temporary beside the file it wrote
// (".<name>.velmora-save-XXXXXX", a name only this writer gives a file). Removes those of the
// store at path from the store's own folder, never elsewhere (a link's target may lie in a
// folder that is not the app's): regular files of this user, last written more than olderThanMs
// ago by the system's clock, so never a save going on in another process. Anything else, a
// user's "tasks.json.backup" among them, is left alone. Gives how many were removed.
inline constexpr qint64 kLeftoverAgeMs = 60 * 1000;
int removeLeftovers(const QString &path, qint64 olderThanMs = kLeftoverAgeMs);
// The same for every store in folder whose file name isStore accepts.
int removeLeftovers(const QString &folder, const std::function<bool(QStringView storeName)> &isStore,
    qint64 olderThanMs = kLeftoverAgeMs);

} // namespace WholeFile
