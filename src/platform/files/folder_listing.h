#pragma once

#include <QList>
#include <QString>

#include <optional>

// One entry at a folder's top level, as it is itself (a symbolic link is not followed).
struct FolderEntry
{
    QString name;
    QString path;
    bool isFile = false; // a regular file
    bool isFolder = false;
    bool statted = false; // false when the entry vanished or could not be read while listing
    qint64 size = 0; // bytes, when statted
};

// Lists a folder's top level, hidden entries (names starting with ".") left out, in the order
// the file system gives. Nothing, with *error set, when the folder cannot be read: a listing
// error is not an empty folder.
[[nodiscard]] std::optional<QList<FolderEntry>> listFolder(const QString &folder, QString *error = nullptr);
