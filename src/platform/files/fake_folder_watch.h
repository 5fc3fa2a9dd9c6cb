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

    bool canWatch = true;
    QString startedPath;
    int starts = 0;
    int stops = 0;
};
