#pragma once

#include "platform/files/file_source.h"

#include <atomic>
#include <map>

// Files held in memory for tests: folders are implied by the files' paths. A file can be made to
// fail its reads from some offset on, to refuse opening, or to be something other than a
// regular file.
class FakeFileSource final : public FileSource
{
public:
    struct File
    {
        std::string bytes;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        bool regular = true; // false: a FIFO or a device, found but never opened
        bool openFails = false;
        qint64 failReadsFrom = -1; // reads at or past this offset fail
    };

    // Adds or replaces a file (a replacement gets a new inode).
    File &put(const std::string &path, std::string bytes, qint64 modifiedNs);
    // Appends to a file and moves its modification time.
    void append(const std::string &path, std::string_view bytes, qint64 modifiedNs);
    void remove(const std::string &path);
    [[nodiscard]] File *find(const std::string &path);

    // What was read: opens, and bytes handed out by reads.
    [[nodiscard]] int opens() const { return m_opens; }
    [[nodiscard]] qint64 bytesRead() const { return m_bytesRead; }

    bool list(const std::string &folder, const EntryFn &entry) override;
    [[nodiscard]] std::optional<FileStamp> stat(const std::string &path) override;
    [[nodiscard]] std::unique_ptr<ChunkedFile> open(const std::string &path) override;
    [[nodiscard]] std::optional<std::string> readSmall(const std::string &path, size_t limit) override;

private:
    class OpenFile;
    std::map<std::string, File> m_files;
    quint64 m_nextInode = 1;
    std::atomic<int> m_opens = 0;
    std::atomic<qint64> m_bytesRead = 0;
};
