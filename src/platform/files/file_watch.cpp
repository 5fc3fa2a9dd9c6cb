#include "platform/files/file_watch.h"

#include <QFileSystemWatcher>

FileWatch::~FileWatch() = default;

struct LinuxFileWatch::Private
{
    QFileSystemWatcher watcher;
};

LinuxFileWatch::LinuxFileWatch(QObject *parent)
    : FileWatch(parent)
    , d(new Private)
{
    connect(&d->watcher, &QFileSystemWatcher::fileChanged, this, &FileWatch::fileChanged);
    connect(&d->watcher, &QFileSystemWatcher::directoryChanged, this, &FileWatch::folderChanged);
}

LinuxFileWatch::~LinuxFileWatch()
{
    delete d;
}

bool LinuxFileWatch::watchFolder(const QString &path)
{
    return d->watcher.directories().contains(path) || d->watcher.addPath(path);
}

bool LinuxFileWatch::watchFile(const QString &path)
{
    return d->watcher.files().contains(path) || d->watcher.addPath(path);
}

bool LinuxFileWatch::isWatchingFile(const QString &path) const
{
    return d->watcher.files().contains(path);
}
