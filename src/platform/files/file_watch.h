#pragma once

#include <QObject>
#include <QString>

// Tells when a folder's entries or a watched file change. A file that is deleted or replaced
// drops out of the watch; watching its folder too shows when to watch it again.
class FileWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FileWatch() override;

    // False when the path cannot be watched (missing, or the system's watch limit reached).
    virtual bool watchFolder(const QString &path) = 0;
    virtual bool watchFile(const QString &path) = 0;
    [[nodiscard]] virtual bool isWatchingFile(const QString &path) const = 0;
    // Every open and close of the file by any process (a device node in use), reported by
    // fileUsed; a path is watched either this way or by watchFile, not both.
    virtual bool watchFileUse(const QString &path) = 0;

signals:
    void folderChanged(const QString &path);
    void fileChanged(const QString &path);
    // An entry of a watched folder was created or moved in (entryAdded), deleted or moved away
    // (entryRemoved); path is the entry's full path. Sent before the folder's folderChanged.
    void entryAdded(const QString &path);
    void entryRemoved(const QString &path);
    // A file watched for its use was opened or closed, once per batch of events.
    void fileUsed(const QString &path);
};
