#include "platform/quiet/camera_watch.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <array>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

bool isVideoNode(const QString &name)
{
    return name.startsWith(QLatin1String("video"));
}

} // namespace

CameraWatch::CameraWatch(QString devRoot, QObject *parent)
    : QObject(parent)
    , m_root(std::move(devRoot))
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    // Only names directly in the folder: nodes appear there, never in its subfolders.
    m_rootWd = inotify_add_watch(m_fd, QFile::encodeName(m_root).constData(), IN_CREATE | IN_DELETE | IN_MOVED_TO);
    if (m_rootWd < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    const QStringList nodes = QDir(m_root).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    for (const QString &name : nodes)
        watchNode(name);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CameraWatch::readEvents);
}

CameraWatch::~CameraWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList CameraWatch::watchedNodes() const
{
    QStringList names = m_nodes.values();
    names.sort();
    return names;
}

void CameraWatch::watchNode(const QString &name)
{
    const QByteArray path = QFile::encodeName(m_root + QLatin1Char('/') + name);
    // IN_OPEN also fires for our own opens (the mirror); the caller discounts those.
    const int wd = inotify_add_watch(m_fd, path.constData(), IN_OPEN | IN_CLOSE);
    if (wd >= 0)
        m_nodes.insert(wd, name); // adding a watch twice gives the same descriptor back
}

void CameraWatch::readEvents()
{
    alignas(inotify_event) std::array<char, 4096> buffer {};
    bool relevant = false;
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer.data(), buffer.size());
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer.data() + offset);
            offset += ssize_t(sizeof(inotify_event) + e->len);
            if (e->wd == m_rootWd) {
                const QString name = e->len > 0 ? QFile::decodeName(e->name) : QString();
                if (!isVideoNode(name))
                    continue;
                if (e->mask & (IN_CREATE | IN_MOVED_TO))
                    watchNode(name);
                relevant = true;
            } else if (e->mask & IN_IGNORED) {
                m_nodes.remove(e->wd); // the node went away
                relevant = true;
            } else if (m_nodes.contains(e->wd)) {
                relevant = true;
            }
        }
    }
    if (relevant)
        emit changed();
}
