#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One change of an entry at a watched folder's top level.
struct FolderEvent
{
    enum class Kind { created, closedAfterWrite, movedIn, removed, movedOut };
    QString name;
    Kind kind = Kind::created;
    bool isFolder = false;
    friend bool operator==(const FolderEvent &, const FolderEvent &) = default;
};

// Watches the entries at a folder's top level: created, removed, moved in or out, and closed
// after writing (not every write). Lives on the thread that uses it. When the folder itself is
// deleted or moved away it reports folderGone() and waits, without polling, for a folder to
// exist at the path again, then reports folderBack() and watches that one.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching; false when the folder cannot be watched now (it is then awaited as
    // after folderGone()).
    virtual bool start(const QString &path) = 0;
    virtual void stop() = 0;

signals:
    void changed(const QList<FolderEvent> &events);
    // Events were lost: look at the whole folder again.
    void overflowed();
    void folderGone();
    void folderBack();
};

// The Linux watch, backed by inotify.
class InotifyFolderWatch final : public FolderWatch
{
    Q_OBJECT
public:
    explicit InotifyFolderWatch(QObject *parent = nullptr);
    ~InotifyFolderWatch() override;

    bool start(const QString &path) override;
    void stop() override;

private:
    void readEvents();
    bool watchFolder();
    void awaitFolder();
    void dropWatches();

    int m_fd = -1;
    int m_folderWd = -1;
    int m_ancestorWd = -1;
    QString m_path;
    class QSocketNotifier *m_notifier = nullptr;
};
