#include "platform/files/inotify_folder_watch.h"

#include "platform/files/inotify_hub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <sys/inotify.h>

namespace {
constexpr uint32_t kFolderMask
    = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t kAncestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
std::atomic<int> g_defaultRetryMs {InotifyFolderWatch::kRetryMs};
} // namespace

void InotifyFolderWatch::setDefaultRetryMsForTesting(int ms)
{
    g_defaultRetryMs = ms > 0 ? ms : kRetryMs;
}

InotifyFolderWatch::InotifyFolderWatch(QObject *parent, int retryMs)
    : FolderWatch(parent)
    , m_retry(new QTimer(this))
{
    m_retry->setInterval(retryMs > 0 ? retryMs : g_defaultRetryMs.load());
    connect(m_retry, &QTimer::timeout, this, &InotifyFolderWatch::retry);
}

InotifyFolderWatch::~InotifyFolderWatch()
{
    stop();
}

bool InotifyFolderWatch::start(const QString &path)
{
    stop();
    m_path = QDir::cleanPath(path);
    m_gone = false;
    m_arrival = Arrival::unknown;
    switch (watchFolder()) {
    case Watch::added:
        m_seen = true;
        return true;
    case Watch::missing:
        // Awaited as a folder that went: its coming is reported, and what it holds then is new.
        m_seen = false;
        m_gone = true;
        awaitFolder();
        return false;
    case Watch::unavailable:
        m_seen = QFileInfo(m_path).isDir();
        setLive(false);
        return false;
    }
    return false;
}

void InotifyFolderWatch::reportBack()
{
    const bool made = m_arrival == Arrival::made || (m_arrival == Arrival::unknown && !m_seen);
    m_seen = true;
    m_arrival = Arrival::unknown;
    emit folderBack(made);
}

void InotifyFolderWatch::stop()
{
    dropWatches();
    m_retry->stop();
    m_live = true;
}

InotifyFolderWatch::Watch InotifyFolderWatch::watchFolder()
{
    const InotifyHub::Added added
        = InotifyHub::shared().add(m_path, kFolderMask, this, [this](const QList<InotifyHub::Event> &events) {
              QList<FolderEvent> out;
              bool overflow = false;
              bool gone = false;
              for (const InotifyHub::Event &e : events) {
                  if (e.mask & IN_Q_OVERFLOW) {
                      overflow = true;
                      continue;
                  }
                  if (e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
                      gone = true;
                      continue;
                  }
                  if (e.name.isEmpty())
                      continue;
                  FolderEvent event;
                  event.name = QFile::decodeName(e.name);
                  event.isFolder = (e.mask & IN_ISDIR) != 0;
                  if (e.mask & IN_CREATE)
                      event.kind = FolderEvent::Kind::created;
                  else if (e.mask & IN_CLOSE_WRITE)
                      event.kind = FolderEvent::Kind::closedAfterWrite;
                  else if (e.mask & IN_MOVED_TO)
                      event.kind = FolderEvent::Kind::movedIn;
                  else if (e.mask & IN_DELETE)
                      event.kind = FolderEvent::Kind::removed;
                  else if (e.mask & IN_MOVED_FROM)
                      event.kind = FolderEvent::Kind::movedOut;
                  else
                      continue;
                  out.append(event);
              }
              if (!out.isEmpty() && !gone)
                  emit changed(out);
              if (overflow && !gone)
                  emit overflowed();
              if (gone) {
                  m_gone = true;
                  m_arrival = Arrival::unknown;
                  // Awaited before it is reported gone, so that what follows the report is seen.
                  awaitFolder(false);
                  emit folderGone();
                  if (m_folderSub > 0 && std::exchange(m_gone, false))
                      reportBack();
              }
          });
    if (added.ok()) {
        m_folderSub = added.id;
        return Watch::added;
    }
    // No such folder (or not one, or not ours to read): waited for. Anything else is the system
    // refusing a watch.
    if (added.error == ENOENT || added.error == ENOTDIR || added.error == EACCES)
        return Watch::missing;
    return Watch::unavailable;
}

void InotifyFolderWatch::dropWatches()
{
    if (m_folderSub > 0)
        InotifyHub::shared().remove(m_folderSub);
    if (m_ancestorSub > 0)
        InotifyHub::shared().remove(m_ancestorSub);
    m_folderSub = -1;
    m_ancestorSub = -1;
}

void InotifyFolderWatch::setLive(bool live)
{
    if (live)
        m_retry->stop();
    else if (!m_retry->isActive())
        m_retry->start();
    if (m_live == live)
        return;
    m_live = live;
    emit liveChanged(live);
}

// Watches the nearest existing ancestor for the folder's return; when the folder is already
// back, watches it at once. The folder's listing is left to the one told of it, after its watch
// is in place: a file written the moment the folder was made is then found either way.
void InotifyFolderWatch::awaitFolder(bool report)
{
    dropWatches();
    for (int attempt = 0; attempt < 64; ++attempt) {
        const Watch folder = watchFolder();
        if (folder == Watch::added) {
            setLive(true);
            if (report && std::exchange(m_gone, false))
                reportBack();
            return;
        }
        if (folder == Watch::unavailable) {
            setLive(false);
            return;
        }
        QString ancestor = QFileInfo(m_path).path();
        while (!QFileInfo(ancestor).isDir() && ancestor != QLatin1String("/"))
            ancestor = QFileInfo(ancestor).path();
        // Only the entry on the way to the folder matters: a busy home's other files cost nothing.
        const QString below = m_path.mid(ancestor.size() + (ancestor.endsWith(QLatin1Char('/')) ? 0 : 1));
        const QByteArray next = QFile::encodeName(below.section(QLatin1Char('/'), 0, 0));
        const InotifyHub::Added added = InotifyHub::shared().add(
            ancestor, kAncestorMask, this, [this, next](const QList<InotifyHub::Event> &events) {
                bool look = false;
                for (const InotifyHub::Event &e : events) {
                    if (e.name.isEmpty()) {
                        look = true; // the ancestor itself went, or events were lost
                    } else if (e.name == next) {
                        look = true;
                        m_arrival = (e.mask & IN_MOVED_TO) ? Arrival::movedIn : Arrival::made;
                    }
                }
                if (look)
                    awaitFolder();
            });
        if (!added.ok()) {
            // Cannot wait for it by events: look again on the timer.
            setLive(added.error == ENOENT || added.error == ENOTDIR || added.error == EACCES);
            if (m_live)
                m_retry->start(); // an ancestor vanished between the look and the watch
            return;
        }
        m_ancestorSub = added.id;
        setLive(true);
        // The folder may have appeared between the two calls: look once more.
        if (!QFileInfo(m_path).isDir())
            return;
        dropWatches();
    }
}

// On the timer while no watch could be had: try to watch again, else look at the folder.
void InotifyFolderWatch::retry()
{
    if (m_folderSub > 0) {
        m_retry->stop();
        return;
    }
    const bool wasLive = m_live;
    const bool exists = QFileInfo(m_path).isDir();
    if (!wasLive && exists == m_gone) {
        // Seen by looking, as the events would have told it.
        m_gone = !exists;
        if (m_gone)
            emit folderGone();
        else
            reportBack();
    }
    awaitFolder();
    if ((m_folderSub > 0 && !wasLive) || (!m_live && exists))
        emit overflowed(); // what happened unseen since the last look
}
