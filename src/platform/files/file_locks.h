#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// Which file sits at a path now, and how long it is.
struct FileIdentity
{
    quint64 inode = 0;
    quint64 size = 0;
    bool operator==(const FileIdentity &) const = default;
};

// An open file holding its exclusive lock; the lock goes with the object.
class LockedFile
{
public:
    virtual ~LockedFile();
    [[nodiscard]] virtual std::optional<FileIdentity> identity() const = 0;
    // Up to length bytes from offset (fewer at the end of the file).
    [[nodiscard]] virtual QByteArray read(quint64 offset, quint64 length) = 0;
    // Opened read-only (when writing is not allowed): truncate() then always fails.
    [[nodiscard]] virtual bool isWritable() const = 0;
    // Empties the file.
    virtual bool truncate() = 0;
};

// Files shared with writers in other processes that append under an exclusive advisory lock on
// the whole file (the one flock(1) takes), so a reader can read to the end and empty the file as
// one step. Never waits for the lock: the caller tries again later.
class FileLocks
{
public:
    virtual ~FileLocks();

    enum class Outcome { locked, busy, unavailable };
    struct Attempt
    {
        Outcome outcome = Outcome::unavailable;
        std::unique_ptr<LockedFile> file;
    };
    // Opens the file for reading and writing (reading only when writing is not allowed) and
    // takes its lock: busy while a writer holds it, unavailable when it cannot be opened.
    [[nodiscard]] virtual Attempt tryLock(const QString &path) = 0;
    // The file at path now, without locking; nothing when there is none.
    [[nodiscard]] virtual std::optional<FileIdentity> identify(const QString &path) const = 0;

    // The system's: flock(2) and stat(2).
    [[nodiscard]] static FileLocks &system();

    // A shell command line for the writers' side: reads its standard input whole, then appends it
    // as one line to the file (quotedPath, already quoted for the shell) under the same lock,
    // waiting at most waitSeconds and dropping the line after that. It never fails.
    [[nodiscard]] static QString shellAppendLine(const QString &quotedPath, int waitSeconds);
};
