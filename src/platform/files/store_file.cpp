/*
 * Holds what a store file remembers about its one path: its state, where an unusable file went and
 * why one was left. Subclasses record these through the protected setters, and the store reads
 * them back for its log. One mutex guards these fields, as the two sides may be on different
 * threads; the path is const and read without it.
 */
#include "platform/files/store_file.h"

#include <QDir>
#include <QFileInfo>

StoreFile::StoreFile(QString path)
    : m_path(std::move(path))
{ }

StoreFile::~StoreFile() = default;

StoreFile::State StoreFile::state() const
{
    const std::lock_guard guard(m_lock);
    return m_state;
}

QString StoreFile::asidePath() const
{
    const std::lock_guard guard(m_lock);
    return m_aside;
}

std::optional<QString> StoreFile::takeAside()
{
    const std::lock_guard guard(m_lock);
    // The order matters: with no file aside the flag stays untouched, and otherwise the first call
    // sets it, so later calls give nothing until noteAside() clears it.
    if (m_aside.isEmpty() || std::exchange(m_asideTold, true))
        return std::nullopt;
    return m_aside;
}

QString StoreFile::unusableLine(const QString &why) const
{
    const std::lock_guard guard(m_lock);
    // Both values go in with one arg() call, so a "%2" inside the path is not taken for a
    // placeholder.
    QString line = QStringLiteral("%1 could not be read (%2)").arg(m_path, why);
    if (!m_aside.isEmpty())
        line += QStringLiteral("; kept as ") + m_aside;
    else if (m_state == State::aside)
        line += QStringLiteral("; it is kept aside before it is written over");
    else if (m_state == State::left)
        line += QStringLiteral("; it will not be written over");
    return line;
}

void StoreFile::setState(State state)
{
    const std::lock_guard guard(m_lock);
    m_state = state;
}

void StoreFile::noteAside(const QString &aside)
{
    const std::lock_guard guard(m_lock);
    m_state = State::aside;
    m_aside = aside;
    m_asideTold = false;
}

void StoreFile::leave(const QString &why)
{
    const std::lock_guard guard(m_lock);
    m_state = State::left;
    m_leftBecause = why;
}

QString StoreFile::leftBecause() const
{
    const std::lock_guard guard(m_lock);
    return m_leftBecause;
}

StoreFile::Read StoreFile::found(std::optional<QByteArray> bytes)
{
    // An empty file still counts as loaded; only absent bytes mean missing.
    setState(bytes ? State::loaded : State::missing);
    return bytes;
}

QString StoreFile::besidePath(const QString &name) const
{
    return QFileInfo(m_path).dir().filePath(name);
}

std::optional<QDateTime> StoreFile::changedOnDisk() const
{
    // Made anew at each call, so no earlier file details are reused. It follows links: one to
    // nothing counts as no file.
    const QFileInfo info(m_path);
    if (!info.exists())
        return std::nullopt;
    const QDateTime time = info.fileTime(QFileDevice::FileModificationTime);
    if (!time.isValid())
        return std::nullopt;
    return time;
}
