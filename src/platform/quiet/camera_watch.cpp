#include "platform/quiet/camera_watch.h"

#include "platform/files/linux_file_watch.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isVideoNode(const QString &name)
{
    return name.startsWith(QLatin1String("video"));
}

} // namespace

CameraWatch::CameraWatch(QString devRoot, QObject *parent)
    : QObject(parent)
    , m_root(std::move(devRoot))
    , m_watch(std::make_unique<LinuxFileWatch>())
{
    m_watching = m_watch->watchFolder(m_root);
    if (!m_watching)
        return;
    // Only names directly in the folder: nodes appear there, never in its subfolders.
    connect(m_watch.get(), &FileWatch::entryAdded, this, [this](const QString &path) {
        const QString name = QFileInfo(path).fileName();
        if (!isVideoNode(name))
            return;
        watchNode(name);
        report();
    });
    connect(m_watch.get(), &FileWatch::entryRemoved, this, &CameraWatch::nodeGone);
    // Our own opens (the mirror) count too; the caller discounts those.
    connect(m_watch.get(), &FileWatch::fileUsed, this, &CameraWatch::report);
    const QStringList nodes = QDir(m_root).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    for (const QString &name : nodes)
        watchNode(name);
}

CameraWatch::~CameraWatch() = default;

QStringList CameraWatch::watchedNodes() const
{
    QStringList names(m_nodes.cbegin(), m_nodes.cend());
    names.sort();
    return names;
}

void CameraWatch::watchNode(const QString &name)
{
    if (m_watch->watchFileUse(m_root + QLatin1Char('/') + name))
        m_nodes.insert(name);
}

void CameraWatch::nodeGone(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (!isVideoNode(name))
        return;
    m_nodes.remove(name);
    report();
}

void CameraWatch::report()
{
    // One signal for the events read together: they arrive in one go from the watch.
    if (m_reportQueued)
        return;
    m_reportQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reportQueued = false;
            emit changed();
        },
        Qt::QueuedConnection);
}
