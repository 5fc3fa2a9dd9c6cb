#pragma once

#include "platform/linux_backend.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

// The app's one inotify instance. The kernel allows each user few instances (128 by default,
// shared by every program the user runs), so every watch in the app registers here instead of
// opening its own. Events are read on the hub's own thread and handed to each subscriber on its
// receiver's thread. Watches of the same inode by several subscribers share one kernel watch,
// which lives as long as one of them wants it.
class InotifyHub
{
public:
    struct Event
    {
        uint32_t mask = 0; // IN_* bits, as the kernel sent them
        QByteArray name; // the entry's name inside a watched folder; empty for the watched path itself
    };
    // Called on the receiver's thread with one batch of events for that subscription. An event
    // with IN_IGNORED ends the subscription (its path was deleted, moved off the file system or
    // unmounted).
    using Handler = std::function<void(const QList<Event> &events)>;

    struct Added
    {
        int id = -1; // the subscription, > 0 when added
        int error = 0; // errno when not: ENOENT, ENOTDIR, EACCES, ENOSPC (watch limit), EMFILE (no instance)
        [[nodiscard]] bool ok() const { return id > 0; }
    };

    [[nodiscard]] static InotifyHub &shared();

    // Watches path for the IN_* events in mask; handler runs on receiver's thread, never after
    // remove() or the receiver's end. Opens the instance on first use, and tries again at each
    // later add while it cannot be had.
    Added add(const QString &path, uint32_t mask, QObject *receiver, Handler handler);
    void remove(int id);

    // Tests: refuse to open the instance (as at the per-user limit) or to add watches (as at the
    // watch limit) until cleared, without touching the system's limits.
    static void setRefusingForTesting(bool instance, bool watches);

    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] int subscriptionCount() const;

private:
    InotifyHub();
    ~InotifyHub();
    struct Private;
    Private *d;
};
