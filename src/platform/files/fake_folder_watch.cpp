#include "platform/files/fake_folder_watch.h"

FakeFolderWatch::~FakeFolderWatch() = default;

bool FakeFolderWatch::start(const QString &path)
{
    startedPath = path;
    ++starts;
    return canWatch;
}
