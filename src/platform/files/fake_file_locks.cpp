#include "platform/files/fake_file_locks.h"

namespace {

class RefusingTruncate final : public LockedFile
{
public:
    explicit RefusingTruncate(std::unique_ptr<LockedFile> file)
        : m_file(std::move(file))
    {
    }
    std::optional<FileIdentity> identity() const override { return m_file->identity(); }
    QByteArray read(quint64 offset, quint64 length) override { return m_file->read(offset, length); }
    bool isWritable() const override { return m_file->isWritable(); }
    bool truncate() override { return false; }

private:
    std::unique_ptr<LockedFile> m_file;
};

} // namespace

FileLocks::Attempt FakeFileLocks::tryLock(const QString &path)
{
    ++m_attempts;
    if (m_held)
        return {Outcome::busy, nullptr};
    Attempt attempt = FileLocks::system().tryLock(path);
    if (attempt.file && m_truncateRefused)
        attempt.file = std::make_unique<RefusingTruncate>(std::move(attempt.file));
    return attempt;
}

std::optional<FileIdentity> FakeFileLocks::identify(const QString &path) const
{
    return FileLocks::system().identify(path);
}
