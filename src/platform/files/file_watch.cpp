#include "platform/files/file_watch.h"

#include "platform/files/inotify_hub.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#include <sys/inotify.h>

FileWatch::~FileWatch() = default;

namespace {

constexpr uint32_t kFolderEvents
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Writes only: closing a file opened for writing reports even when nothing was written, so a
// reader that opens the file read-write (to lock and empty it) would wake itself for ever.
constexpr uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// Opens and closes, reads and writes alike; our own opens count too.
constexpr uint32_t kUseEvents = IN_OPEN | IN_CLOSE;

} // namespace

struct LinuxFileWatch::Private
{
    // By the app-wide hub's subscription id.
    QHash<int, QString> folders;
    QHash<int, QString> files;
    QHash<int, QString> uses;
};

LinuxFileWatch::LinuxFileWatch(QObject *parent)
    : FileWatch(parent)
    , d(new Private)
{ }

LinuxFileWatch::~LinuxFileWatch()
{
    for (const auto *map : {&d->folders, &d->files, &d->uses})
        for (auto it = map->cbegin(); it != map->cend(); ++it)
            InotifyHub::shared().remove(it.key());
    delete d;
}

bool LinuxFileWatch::watchFolder(const QString &path)
{
    if (std::find(d->folders.cbegin(), d->folders.cend(), path) != d->folders.cend())
        return true;
    auto id = std::make_shared<int>(0);
    const InotifyHub::Added added = InotifyHub::shared().add(
        path, kFolderEvents, this, [this, id](const QList<InotifyHub::Event> &events) { folderEvents(*id, events); });
    if (!added.ok())
        return false;
    *id = added.id;
    d->folders.insert(added.id, path);
    return true;
}

bool LinuxFileWatch::watchFile(const QString &path)
{
    if (isWatchingFile(path))
        return true;
    auto id = std::make_shared<int>(0);
    const InotifyHub::Added added = InotifyHub::shared().add(
        path, kFileEvents, this, [this, id](const QList<InotifyHub::Event> &events) { fileEvents(*id, events); });
    if (!added.ok())
        return false;
    *id = added.id;
    d->files.insert(added.id, path);
    return true;
}

bool LinuxFileWatch::watchFileUse(const QString &path)
{
    if (std::find(d->uses.cbegin(), d->uses.cend(), path) != d->uses.cend())
        return true;
    auto id = std::make_shared<int>(0);
    const InotifyHub::Added added = InotifyHub::shared().add(
        path, kUseEvents, this, [this, id](const QList<InotifyHub::Event> &events) { useEvents(*id, events); });
    if (!added.ok())
        return false;
    *id = added.id;
    d->uses.insert(added.id, path);
    return true;
}

bool LinuxFileWatch::isWatchingFile(const QString &path) const
{
    return std::find(d->files.cbegin(), d->files.cend(), path) != d->files.cend();
}

void LinuxFileWatch::folderEvents(int id, const QList<InotifyHub::Event> &events)
{
    const QString path = d->folders.value(id);
    if (path.isEmpty())
        return;
    bool changedAny = false;
    // Entries first: a receiver that reads on folderChanged then knows which file is at the path.
    for (const InotifyHub::Event &e : events) {
        const QString entry = e.name.isEmpty() ? QString() : path + QLatin1Char('/') + QFile::decodeName(e.name);
        if (!entry.isEmpty() && (e.mask & (IN_CREATE | IN_MOVED_TO)))
            emit entryAdded(entry);
        if (!entry.isEmpty() && (e.mask & (IN_DELETE | IN_MOVED_FROM)))
            emit entryRemoved(entry);
        if (e.mask & IN_IGNORED)
            d->folders.remove(id); // the hub ended this watch
        if (!(e.mask & IN_IGNORED) || !entry.isEmpty())
            changedAny = true;
    }
    if (changedAny)
        emit folderChanged(path);
}

void LinuxFileWatch::fileEvents(int id, const QList<InotifyHub::Event> &events)
{
    const QString path = d->files.value(id);
    if (path.isEmpty())
        return;
    bool changedAny = false;
    for (const InotifyHub::Event &e : events) {
        // Deleted or replaced: that file is gone from the path, and from the watch.
        if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            if (d->files.remove(id) && !(e.mask & IN_IGNORED))
                InotifyHub::shared().remove(id);
        }
        if (!(e.mask & IN_IGNORED))
            changedAny = true;
    }
    if (changedAny)
        emit fileChanged(path);
}

void LinuxFileWatch::useEvents(int id, const QList<InotifyHub::Event> &events)
{
    const QString path = d->uses.value(id);
    if (path.isEmpty())
        return;
    bool usedAny = false;
    for (const InotifyHub::Event &e : events) {
        if (e.mask & IN_IGNORED)
            d->uses.remove(id); // gone (its folder reports the entry's removal)
        else
            usedAny = true;
    }
    if (usedAny)
        emit fileUsed(path);
}
