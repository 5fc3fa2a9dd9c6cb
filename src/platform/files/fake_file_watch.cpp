#include "platform/files/fake_file_watch.h"

bool FakeFileWatch::add(QStringList &list, const QString &path)
{
    if (!list.contains(path))
        list << path;
    return true;
}

bool FakeFileWatch::watchFolder(const QString &path)
{
    return add(m_folders, path);
}

bool FakeFileWatch::watchFile(const QString &path)
{
    return add(m_files, path);
}

bool FakeFileWatch::watchFileUse(const QString &path)
{
    return add(m_uses, path);
}

void FakeFileWatch::replaceFile(const QString &path, const QString &folder)
{
    m_files.removeAll(path);
    emit entryRemoved(path);
    emit entryAdded(path);
    emit folderChanged(folder);
}
