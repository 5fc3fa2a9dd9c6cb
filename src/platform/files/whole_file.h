#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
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
// The same for the app's own file, but stillSame is asked once the new content is on the disk,
// just before it takes the file's place: false leaves the file as it is (another program changed
// it meanwhile), sets *changed and is neither a failure of the disk nor logged.
Result<> replace(const QString &path, const QByteArray &bytes, const std::function<bool()> &stillSame, bool *changed);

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
