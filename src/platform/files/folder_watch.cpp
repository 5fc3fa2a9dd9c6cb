#include "platform/files/folder_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
constexpr uint32_t kFolderMask
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kAncestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
} // namespace

InotifyFolderWatch::InotifyFolderWatch(QObject *parent)
    : FolderWatch(parent)
{ }

InotifyFolderWatch::~InotifyFolderWatch()
{
    stop();
}

bool InotifyFolderWatch::start(const QString &path)
{
    stop();
    m_path = QDir::cleanPath(path);
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return false;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyFolderWatch::readEvents);
    if (watchFolder())
        return true;
    awaitFolder();
    return false;
}

void InotifyFolderWatch::stop()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_folderWd = -1;
    m_ancestorWd = -1;
}

bool InotifyFolderWatch::watchFolder()
{
    m_folderWd = inotify_add_watch(m_fd, QFile::encodeName(m_path).constData(), kFolderMask);
    return m_folderWd >= 0;
}

void InotifyFolderWatch::dropWatches()
{
    if (m_folderWd >= 0)
        inotify_rm_watch(m_fd, m_folderWd);
    if (m_ancestorWd >= 0)
        inotify_rm_watch(m_fd, m_ancestorWd);
    m_folderWd = -1;
    m_ancestorWd = -1;
}

// Watches the nearest existing ancestor for the folder's return; when the folder is already
// back, watches it at once.
void InotifyFolderWatch::awaitFolder()
{
    dropWatches();
    for (int attempt = 0; attempt < 64; ++attempt) {
        if (watchFolder()) {
            emit folderBack();
            return;
        }
        QString ancestor = QFileInfo(m_path).path();
        while (!QFileInfo(ancestor).isDir() && ancestor != QLatin1String("/"))
            ancestor = QFileInfo(ancestor).path();
        m_ancestorWd = inotify_add_watch(m_fd, QFile::encodeName(ancestor).constData(), kAncestorMask);
        // The folder may have appeared between the two calls: look once more.
        if (!QFileInfo(m_path).isDir() || m_ancestorWd < 0)
            return;
        dropWatches();
    }
}

void InotifyFolderWatch::readEvents()
{
    alignas(inotify_event) std::array<char, 64 * 1024> buffer {};
    QList<FolderEvent> events;
    bool overflow = false;
    bool gone = false;
    bool ancestorChanged = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                overflow = true;
                continue;
            }
            if (e->wd == m_ancestorWd && m_ancestorWd >= 0) {
                ancestorChanged = true;
                continue;
            }
            if (e->wd != m_folderWd || m_folderWd < 0)
                continue;
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                gone = true;
                continue;
            }
            if (e->len == 0)
                continue;
            FolderEvent event;
            event.name = QFile::decodeName(QByteArray(e->name));
            event.isFolder = (e->mask & IN_ISDIR) != 0;
            if (e->mask & IN_CREATE)
                event.kind = FolderEvent::Kind::created;
            else if (e->mask & IN_CLOSE_WRITE)
                event.kind = FolderEvent::Kind::closedAfterWrite;
            else if (e->mask & IN_MOVED_TO)
                event.kind = FolderEvent::Kind::movedIn;
            else if (e->mask & IN_DELETE)
                event.kind = FolderEvent::Kind::removed;
            else if (e->mask & IN_MOVED_FROM)
                event.kind = FolderEvent::Kind::movedOut;
            else
                continue;
            events.append(event);
        }
    }
    if (!events.isEmpty() && !gone)
        emit changed(events);
    if (overflow && !gone)
        emit overflowed();
    if (gone) {
        emit folderGone();
        awaitFolder();
    } else if (ancestorChanged) {
        awaitFolder();
    }
}
