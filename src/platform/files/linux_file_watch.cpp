#include "platform/files/linux_file_watch.h"

#include "platform/files/inotify_hub.h"

#include <QFile>
#include <QHash>

#include <algorithm>

#include <sys/inotify.h>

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
    struct Part
    {
        Kind kind;
        int id;
        QList<InotifyHub::Event> events;
    };
    QList<Part> pending;
    bool flushQueued = false;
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
    const InotifyHub::Added added = InotifyHub::shared().add(path, kFolderEvents, this,
        [this, id](const QList<InotifyHub::Event> &events) { queue(Kind::folder, *id, events); });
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
    const InotifyHub::Added added = InotifyHub::shared().add(path, kFileEvents, this,
        [this, id](const QList<InotifyHub::Event> &events) { queue(Kind::file, *id, events); });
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
        path, kUseEvents, this, [this, id](const QList<InotifyHub::Event> &events) { queue(Kind::use, *id, events); });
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

// Each kind of watch hands its part of a read here; the parts of one read are handled together
// once all have come (the hub delivers them in one go), as the old single reader did.
void LinuxFileWatch::queue(Kind kind, int id, const QList<InotifyHub::Event> &events)
{
    d->pending.append({kind, id, events});
    if (std::exchange(d->flushQueued, true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { flush(); }, Qt::QueuedConnection);
}

void LinuxFileWatch::flush()
{
    d->flushQueued = false;
    const QList<Private::Part> parts = std::exchange(d->pending, {});
    QList<std::pair<void (FileWatch::*)(const QString &), QString>> out;
    for (const Private::Part &part : parts) {
        for (const InotifyHub::Event &e : part.events) {
            if (part.kind == Kind::folder) {
                const QString path = d->folders.value(part.id);
                if (path.isEmpty())
                    break;
                const QString entry
                    = e.name.isEmpty() ? QString() : path + QLatin1Char('/') + QFile::decodeName(e.name);
                if (!entry.isEmpty() && (e.mask & (IN_CREATE | IN_MOVED_TO)))
                    out.append({&FileWatch::entryAdded, entry});
                if (!entry.isEmpty() && (e.mask & (IN_DELETE | IN_MOVED_FROM)))
                    out.append({&FileWatch::entryRemoved, entry});
                if (e.mask & IN_IGNORED)
                    d->folders.remove(part.id); // the hub ended this watch
                if (!(e.mask & IN_IGNORED) || !entry.isEmpty())
                    out.append({&FileWatch::folderChanged, path});
            } else if (part.kind == Kind::file) {
                const QString path = d->files.value(part.id);
                if (path.isEmpty())
                    break;
                // Deleted or replaced: that file is gone from the path, and from the watch.
                if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    d->files.remove(part.id);
                    if (!(e.mask & IN_IGNORED))
                        InotifyHub::shared().remove(part.id);
                }
                if (!(e.mask & IN_IGNORED))
                    out.append({&FileWatch::fileChanged, path});
            } else {
                const QString path = d->uses.value(part.id);
                if (path.isEmpty())
                    break;
                if (e.mask & IN_IGNORED)
                    d->uses.remove(part.id); // gone (its folder reports the entry's removal)
                else
                    out.append({&FileWatch::fileUsed, path});
            }
        }
    }
    // Entries first: a receiver that reads on a change then knows already which file is at the path.
    for (const auto &[signal, path] : std::as_const(out))
        if (signal == &FileWatch::entryAdded || signal == &FileWatch::entryRemoved)
            Q_EMIT(this->*signal)(path);
    QList<std::pair<void (FileWatch::*)(const QString &), QString>> sent;
    for (const auto &change : std::as_const(out)) {
        if (change.first == &FileWatch::entryAdded || change.first == &FileWatch::entryRemoved || sent.contains(change))
            continue;
        sent.append(change);
        Q_EMIT(this->*change.first)(change.second);
    }
}
