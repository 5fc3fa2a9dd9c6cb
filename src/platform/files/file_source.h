#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A regular file as a listing or an open handle finds it.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // content modification time, nanoseconds since the epoch
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// One regular file open for reading, taken in pieces no larger than the caller's buffer.
class ChunkedFile
{
public:
    virtual ~ChunkedFile() = default;
    // The file as it was when opened.
    [[nodiscard]] virtual FileStamp stamp() const = 0;
    // Reads up to size bytes at offset into buffer: the count read, 0 at the end, -1 on a failure.
    virtual qint64 readAt(char *buffer, size_t size, quint64 offset) = 0;
};

// Folders and files that other programs write, such as coding agents' session logs: listed and
// read, never written. Any of them may be a link, a FIFO, a device or huge, so nothing here
// blocks or reads more than it is asked for. Paths are the file system's bytes.
class FileSource
{
public:
    using EntryFn = std::function<void(std::string_view name, bool isFolder)>;

    virtual ~FileSource() = default;
    // Calls entry for each entry of folder (a link to a folder lists that folder), hidden ones
    // (".name") left out, in the order the file system gives; isFolder describes the entry
    // itself, links not followed. False when the folder cannot be listed.
    virtual bool list(const std::string &folder, const EntryFn &entry) = 0;
    // The regular file at path, links followed; nothing for anything else.
    [[nodiscard]] virtual std::optional<FileStamp> stat(const std::string &path) = 0;
    // Opens the regular file at path (links followed) for reading without blocking; a FIFO, a
    // device, a socket or a folder is refused.
    [[nodiscard]] virtual std::unique_ptr<ChunkedFile> open(const std::string &path) = 0;
    // A small regular file read whole, or nothing when it is missing, not a regular file, larger
    // than limit bytes (or grew past it while read), or fails to read.
    [[nodiscard]] virtual std::optional<std::string> readSmall(const std::string &path, size_t limit) = 0;

    // The system's files.
    static FileSource &system();
};

namespace FileTree {

// Calls file(path, name) for every entry below folder that is not itself a folder, descending
// into sub-folders but not through links to folders (no cycles) and at most 32 levels deep.
void walk(FileSource &source, const std::string &folder,
    const std::function<void(const std::string &path, std::string_view name)> &file);

} // namespace FileTree
