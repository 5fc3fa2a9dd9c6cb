#include "platform/files/disk_store_file.h"

#include "platform/files/read_only_store_file.h"
#include "platform/files/whole_file.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

DiskStoreFile::DiskStoreFile(QString path, const Options &options)
    : StoreFile(std::move(path))
    , m_options(options)
    , m_shared(this->path(), options.maxBytes)
{ }

StoreFile::Read DiskStoreFile::read(const QDateTime &now)
{
    const QFileInfo info(path());
    if (m_options.isStoreFile)
        WholeFile::removeLeftovers(
            info.absolutePath(), [isStore = m_options.isStoreFile](QStringView name) { return isStore(name); });
    else
        WholeFile::removeLeftovers(path());
    m_shared.noteLoading();
    WholeFile::Read read = WholeFile::read(path(), m_options.maxBytes);
    switch (read.outcome) {
    case WholeFile::Outcome::opened:
        return found(std::move(read.bytes));
    case WholeFile::Outcome::missing:
        // A link to nothing is the user's: a save would land wherever it points.
        if (m_options.unreadable == Unreadable::left && info.isSymLink()) {
            read.error = QStringLiteral("is a link to nothing");
            leave(read.error);
            return Read::failure(read.error);
        }
        return found(std::nullopt);
    case WholeFile::Outcome::refused:
    case WholeFile::Outcome::tooLarge:
        // Never read, so never decoded: kept aside like a file that could not be.
        unusable(now, read.error);
        break;
    case WholeFile::Outcome::failed:
        if (m_options.unreadable == Unreadable::aside)
            unusable(now, read.error);
        else
            leave(read.error);
        break;
    }
    return Read::failure(read.error);
}

void DiskStoreFile::unusable(const QDateTime &now, const QString &why)
{
    if (m_options.asideWhen == AsideWhen::atLoad) {
        keepAside(now, why);
        return;
    }
    m_asideAt = now;
    setState(State::aside);
}

bool DiskStoreFile::keepAside(const QDateTime &at, const QString &why)
{
    const Result<QString> aside = WholeFile::keepAside(path(), at);
    if (aside) {
        noteAside(*aside);
        return true;
    }
    leave(QStringLiteral("%1; it could not be moved aside: %2").arg(why, aside.error()));
    return false;
}

bool DiskStoreFile::unusableAtSave(const QDateTime &at, WholeFile::Outcome outcome, const QString &why)
{
    if (outcome == WholeFile::Outcome::failed && m_options.unreadable == Unreadable::left) {
        leave(why);
        qWarning("%s", qPrintable(unusableLine(why)));
        return false;
    }
    // Kept for the user exactly as at the load: what another program wrote is never lost to a save.
    const bool moved = keepAside(at, why);
    qWarning("%s", qPrintable(unusableLine(why)));
    return moved;
}

Result<> DiskStoreFile::write(const QDateTime &now, const SharedSave::Merge &merge)
{
    if (const std::optional<QDateTime> at = std::exchange(m_asideAt, std::nullopt)) {
        struct stat st
        {
        };
        // Whatever is there now, a link or a folder too; nothing when it has gone meanwhile.
        if (::lstat(QFile::encodeName(path()).constData(), &st) == 0)
            keepAside(*at, QStringLiteral("not usable"));
    }
    if (state() == State::left)
        return Result<>::failure(QStringLiteral("%1 is left as it is (%2)").arg(path(), leftBecause()));
    return m_shared.save(
        now, merge,
        [this, &now](WholeFile::Outcome outcome, const QString &why) { return unusableAtSave(now, outcome, why); },
        [this](const QString &aside) { noteAside(aside); });
}

std::optional<QDateTime> DiskStoreFile::modificationTime() const
{
    return changedOnDisk();
}

std::shared_ptr<StoreFile> DiskStoreFile::beside(const QString &name, Use use) const
{
    if (use == Use::onlyRead)
        return std::make_shared<ReadOnlyStoreFile>(besidePath(name), m_options);
    return std::make_shared<DiskStoreFile>(besidePath(name), m_options);
}
