/*
 * Turns what WholeFile reads into bytes, no file or an error, and fails every write without
 * touching the disk.
 */
#include "platform/files/read_only_store_file.h"

#include "platform/files/whole_file.h"

ReadOnlyStoreFile::ReadOnlyStoreFile(QString path, const Options &options)
    : StoreFile(std::move(path))
    , m_options(options)
{ }

StoreFile::Read ReadOnlyStoreFile::read(const QDateTime &)
{
    WholeFile::Read read = WholeFile::read(path(), m_options.maxBytes);
    switch (read.outcome) {
    case WholeFile::Outcome::opened:
        return found(std::move(read.bytes));
    // No file is not an error here: found() gets nullopt and leave() is not called.
    case WholeFile::Outcome::missing:
        return found(std::nullopt);
    default:
        leave(read.error);
        return Read::failure(read.error);
    }
}

void ReadOnlyStoreFile::unusable(const QDateTime &, const QString &why)
{
    leave(why);
}

Result<> ReadOnlyStoreFile::write(const QDateTime &, const SharedSave::Merge &)
{
    // SaveJobs::merged() asks writes() first and makes no job, so its saves never get here.
    return Result<>::failure(QStringLiteral("%1 is only read in this run").arg(path()));
}

std::optional<QDateTime> ReadOnlyStoreFile::modificationTime() const
{
    return changedOnDisk();
}

std::shared_ptr<StoreFile> ReadOnlyStoreFile::beside(const QString &name, Use) const
{
    // Read-only as well, whatever Use is asked for, and under the same options.
    return std::make_shared<ReadOnlyStoreFile>(besidePath(name), m_options);
}
