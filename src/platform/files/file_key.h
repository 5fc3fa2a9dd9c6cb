#pragma once

#include <QString>

#include <optional>

// What a file's parsed copy was made from: when any part differs, the file has changed. A file
// changed twice within the file system's time stamp granularity may keep its key, so a copy is
// worth keeping only once the file has settled.
struct FileKey
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const FileKey &) const = default;

    // The key of the regular file at path, links followed; nothing for anything else.
    [[nodiscard]] static std::optional<FileKey> of(const QString &path);
    // Whether the file was last written long enough ago that a change would show in its key.
    [[nodiscard]] bool settled() const;
};
