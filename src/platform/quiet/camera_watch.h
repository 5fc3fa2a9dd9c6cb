#pragma once

#include "platform/linux_backend.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class FileWatch;

// Tells when some process may have started or stopped using a camera, without polling: the
// file watch reports every open and close of the video device nodes, and a node appearing or
// leaving <devRoot>. What it cannot say is who holds a node; the caller scans for that on a change.
class CameraWatch final : public QObject
{
    Q_OBJECT
public:
    explicit CameraWatch(QString devRoot = QStringLiteral("/dev"), QObject *parent = nullptr);
    ~CameraWatch() override;

    // False when the device folder could not be watched: the caller has to poll then.
    [[nodiscard]] bool isWatching() const { return m_watching; }
    // The video nodes watched now (file names such as "video0").
    [[nodiscard]] QStringList watchedNodes() const;

signals:
    // A video node was opened or closed, or one came or went. Bursts of events that arrive
    // together give one signal.
    void changed();

private:
    void watchNode(const QString &name);
    void nodeGone(const QString &path);
    void report();

    QString m_root;
    std::unique_ptr<FileWatch> m_watch;
    bool m_watching = false;
    QSet<QString> m_nodes;
    bool m_reportQueued = false;
};
