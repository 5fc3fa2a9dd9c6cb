#include "platform/files/fake_file_watch.h"

bool FakeFileWatch::watchFolder(const QString &path)
{
    if (m_refusing)
        return false;
    if (!m_folders.contains(path))
        m_folders << path;
    return true;
}

bool FakeFileWatch::watchFile(const QString &path)
{
    if (m_refusing)
        return false;
    if (!m_files.contains(path))
        m_files << path;
    return true;
}

void FakeFileWatch::replaceFile(const QString &path, const QString &folder)
{
    m_files.removeAll(path);
    emit entryRemoved(path);
    emit entryAdded(path);
    emit folderChanged(folder);
}
