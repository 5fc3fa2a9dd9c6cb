#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Our record of where a file is, kept so a file can be found again later: its path (raw bytes),
// device, inode and birth time. It resolves by path while something exists there; otherwise by
// a file in the original folder whose device, inode and birth time all match (a rename within
// that folder is followed, a reused inode is not taken for the file). Without a birth time (a
// file system that reports none) only the path counts.
namespace FileBookmark {

// Nothing when nothing exists at the path.
[[nodiscard]] std::optional<QByteArray> create(const QString &absolutePath);
// The path of the file now, or nothing when the record is unreadable or the file is gone.
[[nodiscard]] std::optional<QString> resolve(const QByteArray &record);

} // namespace FileBookmark
