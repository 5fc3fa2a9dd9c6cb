/*
 * Serves a store's reads and writes from one optional byte array guarded by a lock. A write calls
 * merge with no earlier content and puts the result in place of the array, while marking the file
 * unusable empties it and sets the state to aside.
 */
#include "platform/files/memory_store_file.h"

MemoryStoreFile::MemoryStoreFile(QString path, std::optional<QByteArray> bytes, QDateTime modified)
    : StoreFile(std::move(path))
    , m_bytes(std::move(bytes))
    , m_modified(std::move(modified))
{ }

StoreFile::Read MemoryStoreFile::read(const QDateTime &)
{
    const std::lock_guard guard(m_bytesLock);
    return found(m_bytes);
}

void MemoryStoreFile::unusable(const QDateTime &, const QString &)
{
    const std::lock_guard guard(m_bytesLock);
    m_bytes.reset();
    setState(State::aside);
}

Result<> MemoryStoreFile::write(const QDateTime &, const SharedSave::Merge &merge)
{
    // No other copy writes here: the store's own content is all there is.
    std::optional<QByteArray> bytes = merge(std::nullopt, SharedSave::Round::first);
    // Taken only after merge has run, so building the content doesn't hold up a reader.
    const std::lock_guard guard(m_bytesLock);
    m_bytes = std::move(bytes);
    return Result<>::success();
}

std::optional<QDateTime> MemoryStoreFile::modificationTime() const
{
    const std::lock_guard guard(m_bytesLock);
    if (!m_bytes || !m_modified.isValid())
        return std::nullopt;
    return m_modified;
}

std::shared_ptr<StoreFile> MemoryStoreFile::beside(const QString &name, Use) const
{
    return std::make_shared<MemoryStoreFile>(besidePath(name));
}

std::optional<QByteArray> MemoryStoreFile::bytes() const
{
    const std::lock_guard guard(m_bytesLock);
    return m_bytes;
}
