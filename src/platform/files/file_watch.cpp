#include "platform/files/file_watch.h"

#include <QFile>
#include <QHash>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>

#include <sys/inotify.h>
#include <unistd.h>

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
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QHash<int, QString> folders; // by watch descriptor
    QHash<int, QString> files;
    QHash<int, QString> uses;
};

LinuxFileWatch::LinuxFileWatch(QObject *parent)
    : FileWatch(parent)
    , d(new Private)
{
    d->fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (d->fd < 0)
        return;
    d->notifier = new QSocketNotifier(d->fd, QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

LinuxFileWatch::~LinuxFileWatch()
{
    if (d->fd >= 0)
        ::close(d->fd);
    delete d;
}

bool LinuxFileWatch::watchFolder(const QString &path)
{
    if (d->fd < 0)
        return false;
    if (std::find(d->folders.cbegin(), d->folders.cend(), path) != d->folders.cend())
        return true;
    const int wd = ::inotify_add_watch(d->fd, QFile::encodeName(path).constData(), kFolderEvents);
    if (wd < 0)
        return false;
    d->folders.insert(wd, path);
    return true;
}

bool LinuxFileWatch::watchFile(const QString &path)
{
    if (d->fd < 0)
        return false;
    if (isWatchingFile(path))
        return true;
    const int wd = ::inotify_add_watch(d->fd, QFile::encodeName(path).constData(), kFileEvents);
    if (wd < 0)
        return false;
    d->files.insert(wd, path);
    return true;
}

bool LinuxFileWatch::watchFileUse(const QString &path)
{
    if (d->fd < 0)
        return false;
    const int wd = ::inotify_add_watch(d->fd, QFile::encodeName(path).constData(), kUseEvents);
    if (wd < 0)
        return false;
    d->uses.insert(wd, path); // the same file watched again gives the same descriptor back
    return true;
}

bool LinuxFileWatch::isWatchingFile(const QString &path) const
{
    return std::find(d->files.cbegin(), d->files.cend(), path) != d->files.cend();
}

void LinuxFileWatch::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    QList<std::pair<void (FileWatch::*)(const QString &), QString>> out;
    for (;;) {
        const ssize_t n = ::read(d->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (const auto folder = d->folders.constFind(e->wd); folder != d->folders.cend()) {
                const QString path = *folder;
                const QString entry = e->len ? path + QLatin1Char('/') + QFile::decodeName(e->name) : QString();
                if (!entry.isEmpty() && (e->mask & (IN_CREATE | IN_MOVED_TO)))
                    out.append({&FileWatch::entryAdded, entry});
                if (!entry.isEmpty() && (e->mask & (IN_DELETE | IN_MOVED_FROM)))
                    out.append({&FileWatch::entryRemoved, entry});
                if (e->mask & IN_IGNORED)
                    d->folders.remove(e->wd);
                if (!(e->mask & IN_IGNORED) || !entry.isEmpty())
                    out.append({&FileWatch::folderChanged, path});
            } else if (const auto file = d->files.constFind(e->wd); file != d->files.cend()) {
                const QString path = *file;
                // Deleted or replaced: that file is gone from the path, and from the watch.
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    d->files.remove(e->wd);
                    if (!(e->mask & IN_IGNORED))
                        ::inotify_rm_watch(d->fd, e->wd);
                }
                if (!(e->mask & IN_IGNORED))
                    out.append({&FileWatch::fileChanged, path});
            } else if (const auto used = d->uses.constFind(e->wd); used != d->uses.cend()) {
                const QString path = *used;
                if (e->mask & IN_IGNORED)
                    d->uses.remove(e->wd); // gone (its folder reports the entry's removal)
                else
                    out.append({&FileWatch::fileUsed, path});
            }
        }
    }
    // Sent after the whole batch is read, entries first: a receiver that reads on a change then
    // knows already which file is at the path.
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
