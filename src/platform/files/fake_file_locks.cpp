#include "platform/files/fake_file_locks.h"

namespace {

class Observed final : public LockedFile
{
public:
    Observed(std::unique_ptr<LockedFile> file, bool refuseTruncate, quint64 &bytesRead)
        : m_file(std::move(file))
        , m_refuseTruncate(refuseTruncate)
        , m_bytesRead(bytesRead)
    { }
    std::optional<FileIdentity> identity() const override { return m_file->identity(); }
    QByteArray read(quint64 offset, quint64 length) override
    {
        QByteArray bytes = m_file->read(offset, length);
        m_bytesRead += quint64(bytes.size());
        return bytes;
    }
    bool isWritable() const override { return m_file->isWritable(); }
    bool truncate() override { return !m_refuseTruncate && m_file->truncate(); }

private:
    std::unique_ptr<LockedFile> m_file;
    bool m_refuseTruncate;
    quint64 &m_bytesRead;
};

} // namespace

FileLocks::Attempt FakeFileLocks::tryLock(const QString &path)
{
    ++m_attempts;
    if (m_held)
        return {Outcome::busy, nullptr};
    Attempt attempt = FileLocks::system().tryLock(path);
    if (attempt.file)
        attempt.file = std::make_unique<Observed>(std::move(attempt.file), m_truncateRefused, m_bytesRead);
    return attempt;
}

std::optional<FileIdentity> FakeFileLocks::identify(const QString &path) const
{
    return FileLocks::system().identify(path);
}
