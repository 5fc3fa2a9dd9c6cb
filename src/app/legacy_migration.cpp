/*
 * Moves entries from a legacy folder into the current one by rename. run() notes in
 * m_createdCurrent whether it had to create the current folder; merge() reads that flag before it
 * replaces a file, and descends into folders found on both sides. The flag is never reset, so a
 * later run() on the same object still sees it.
 */
#include "app/legacy_migration.h"

#include "platform/clock/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The limit is exclusive: a file born 599 s ago may be replaced, one born 600 s ago stays.
constexpr qint64 kFreshCopySeconds = 600;

bool removeIfEmpty(const QString &path)
{
    QDir dir(path);
    if (!dir.exists() || !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return false;
    return QDir().rmdir(path);
}
} // namespace

LegacyMigration::LegacyMigration(QString legacyDir, QString currentDir, Clock &clock)
    : m_legacy(std::move(legacyDir))
    , m_current(std::move(currentDir))
    , m_clock(clock)
{ }

void LegacyMigration::run()
{
    if (m_legacy.isEmpty() || !QFileInfo::exists(m_legacy))
        return;
    if (!QFileInfo::exists(m_current) && QDir().mkpath(m_current))
        m_createdCurrent = true;
    merge(m_legacy, m_current);
    removeIfEmpty(m_legacy);
}

void LegacyMigration::merge(const QString &source, const QString &destination)
{
    QDir dir(source);
    if (!dir.exists())
        return;
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        const QFileInfo targetInfo(target);
        // A link to a folder counts as a plain entry, so merge() does not walk into it and move
        // files out of the folder it points to.
        const bool isDir = entry.isDir() && !entry.isSymLink();
        // exists() follows links and is false for a dangling one; without isSymLink() a broken
        // link would pass for a free name.
        if (!targetInfo.exists() && !targetInfo.isSymLink()) {
            QDir().rename(entry.absoluteFilePath(), target);
            continue;
        }
        if (isDir) {
            if (targetInfo.isDir()) {
                merge(entry.absoluteFilePath(), target);
                removeIfEmpty(entry.absoluteFilePath());
            }
            continue;
        }
        if (targetInfo.isDir() || !m_createdCurrent)
            continue;
        // Only the copy this launch's migration could have raced with may be replaced:
        // every atomic save gives the current file a new birth time, so age alone proves nothing.
        const QDateTime born = targetInfo.birthTime();
        if (!born.isValid() || born.secsTo(m_clock.now()) >= kFreshCopySeconds)
            continue;
        // The current copy is renamed, not deleted, so it can be put back if the legacy file
        // cannot be moved. QFile::rename() does not overwrite, hence the removal of a leftover
        // first.
        const QString aside = target + QStringLiteral(".velmora-replacing");
        QFile::remove(aside);
        if (!QFile::rename(target, aside))
            continue;
        if (QFile::rename(entry.absoluteFilePath(), target))
            QFile::remove(aside);
        else
            QFile::rename(aside, target);
    }
}
