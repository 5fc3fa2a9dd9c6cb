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
// exist at the path again, then reports folderBack() and watches that one; a folder that is not
// there at the start is waited for the same way. When the system gives
// no watch (at its limit of watches or watch instances), it says so by liveChanged(false) and
// asks for a look at the whole folder (overflowed()) every retryMs, trying to watch again each
// time; liveChanged(true) when it watches again.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    // How often a folder that could not be watched is looked at and tried again.
    static constexpr int kRetryMs = 10000;

    using QObject::QObject;

    // Starts watching; false when the folder cannot be watched now (it is then awaited as
    // after folderGone(), or looked at on the timer when no watch can be had).
    virtual bool start(const QString &path) = 0;
    virtual void stop() = 0;
    // False while events cannot be had and the folder is looked at on a timer instead.
    [[nodiscard]] virtual bool isLive() const { return true; }

signals:
    void changed(const QList<FolderEvent> &events);
    // Events were lost, or cannot be had: look at the whole folder again.
    void overflowed();
    void folderGone();
    // A folder is at the path again (or for the first time) and watched. `made`: it was made
    // while waited for, not moved into place, so everything in it was written since and is new.
    // (How it came is unknown when it was only seen by looking, or came back at once: then it is
    // taken as made only if no folder was at the path before.)
    void folderBack(bool made);
    void liveChanged(bool live);
};
