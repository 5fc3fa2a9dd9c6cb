#pragma once

#include "platform/files/folder_watch.h"

// A folder watch the test drives by hand: it reports what the test emits.
class FakeFolderWatch final : public FolderWatch
{
    Q_OBJECT
public:
    using FolderWatch::FolderWatch;
    ~FakeFolderWatch() override;

    bool start(const QString &path) override;
    void stop() override { ++stops; }
    [[nodiscard]] bool isLive() const override { return live; }
    // As the system at its watch limit would: not live, looked at on a timer.
    void setLive(bool value)
    {
        if (live == value)
            return;
        live = value;
        emit liveChanged(value);
    }

    bool canWatch = true;
    bool live = true;
    QString startedPath;
    int starts = 0;
    int stops = 0;
};
