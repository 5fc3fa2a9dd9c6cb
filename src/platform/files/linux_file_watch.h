#pragma once

#include "platform/linux_backend.h"

#include "platform/files/file_watch.h"
#include "platform/files/inotify_hub.h"

// The kernel's file notifications, through the app's one inotify instance, delivered on the
// thread that owns the watch. A watched file that is deleted or replaced leaves the watch.
class LinuxFileWatch final : public FileWatch
{
    Q_OBJECT
public:
    explicit LinuxFileWatch(QObject *parent = nullptr);
    ~LinuxFileWatch() override;

    bool watchFolder(const QString &path) override;
    bool watchFile(const QString &path) override;
    [[nodiscard]] bool isWatchingFile(const QString &path) const override;
    bool watchFileUse(const QString &path) override;

private:
    enum class Kind { folder, file, use };
    void queue(Kind kind, int id, const QList<InotifyHub::Event> &events);
    void flush();

    struct Private;
    Private *d;
};
