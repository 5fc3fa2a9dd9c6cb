#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when some process may have started or stopped using a camera, without polling: inotify
// reports every open and close of the video device nodes, and a node appearing or leaving
// <devRoot>. What it cannot say is who holds a node; the caller scans for that on a change.
class CameraWatch final : public QObject
{
    Q_OBJECT
public:
    explicit CameraWatch(QString devRoot = QStringLiteral("/dev"), QObject *parent = nullptr);
    ~CameraWatch() override;

    // False when inotify could not watch the device folder: the caller has to poll then.
    [[nodiscard]] bool isWatching() const { return m_rootWd >= 0; }
    // The video nodes watched now (file names such as "video0").
    [[nodiscard]] QStringList watchedNodes() const;

signals:
    // A video node was opened or closed, or one came or went. Bursts of events that arrive
    // together give one signal.
    void changed();

private:
    void watchNode(const QString &name);
    void readEvents();

    QString m_root;
    int m_fd = -1;
    int m_rootWd = -1;
    QHash<int, QString> m_nodes; // watch descriptor -> node name
    QSocketNotifier *m_notifier = nullptr;
};
