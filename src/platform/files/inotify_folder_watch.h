#pragma once

#include "platform/linux_backend.h"

#include "platform/files/folder_watch.h"

// The Linux watch, through the app's one inotify instance.
class InotifyFolderWatch final : public FolderWatch
{
    Q_OBJECT
public:
    // retryMs 0: kRetryMs, or what tests set.
    explicit InotifyFolderWatch(QObject *parent = nullptr, int retryMs = 0);
    static void setDefaultRetryMsForTesting(int ms);
    ~InotifyFolderWatch() override;

    bool start(const QString &path) override;
    void stop() override;
    [[nodiscard]] bool isLive() const override { return m_live; }

private:
    enum class Watch { added, missing, unavailable };
    // How the awaited folder, or the ancestor on its way, last came to be, as its parent saw it.
    enum class Arrival { unknown, made, movedIn };
    Watch watchFolder();
    // report: whether a folder found back is reported now (else m_gone stays set).
    void awaitFolder(bool report = true);
    void dropWatches();
    void setLive(bool live);
    void retry();
    void reportBack();

    QString m_path;
    int m_folderSub = -1;
    int m_ancestorSub = -1;
    bool m_live = true;
    bool m_gone = false; // awaited: folderGone() sent (or none there at the start), folderBack() not yet
    bool m_seen = false; // a folder was at the path since the start
    Arrival m_arrival = Arrival::unknown;
    class QTimer *m_retry;
};
