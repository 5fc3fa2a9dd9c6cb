/*
 * Keeps the shelf's list either in a file on disk, through SharedSave and WholeFile, or in a
 * memory buffer that starts out missing.
 */
#include "shelf/shelf_file.h"

#include <QDir>
#include <QFileInfo>

DiskShelfFile::DiskShelfFile(QString path, qint64 maxBytes)
    : m_path(std::move(path))
    , m_shared(m_path, maxBytes)
{ }

WholeFile::Read DiskShelfFile::read(qint64 maxBytes)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    WholeFile::removeLeftovers(m_path);
    // Noted before the bytes are read, so that another copy's save landing between the two steps
    // does not pass for one already seen.
    m_shared.noteLoading();
    return WholeFile::read(m_path, maxBytes);
}

std::optional<Result<QString>> DiskShelfFile::keepAside(const QDateTime &at)
{
    if (!QFileInfo::exists(m_path))
        return std::nullopt;
    return WholeFile::keepAside(m_path, at);
}

Result<> DiskShelfFile::save(const SharedSave::Merge &merge)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    return m_shared.save(merge);
}

MemoryShelfFile::MemoryShelfFile(QString path)
    : m_path(std::move(path))
{ }

WholeFile::Read MemoryShelfFile::read(qint64)
{
    return {WholeFile::Outcome::missing, {}, {}};
}

std::optional<Result<QString>> MemoryShelfFile::keepAside(const QDateTime &)
{
    return std::nullopt;
}

Result<> MemoryShelfFile::save(const SharedSave::Merge &merge)
{
    // Merges before taking the lock, so bytes() is not held up meanwhile; nullopt because no other
    // copy shares this list.
    QByteArray bytes = merge(std::nullopt);
    const std::lock_guard guard(m_lock);
    m_bytes = std::move(bytes);
    return Result<>::success();
}

std::optional<QByteArray> MemoryShelfFile::bytes() const
{
    const std::lock_guard guard(m_lock);
    return m_bytes;
}
