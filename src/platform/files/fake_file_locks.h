#pragma once

#include "platform/files/file_locks.h"

// Real files, with a lock and a truncation the test controls: while held, every attempt is busy
// (as when a writer holds the lock); a refused truncation fails as on an append-only file.
class FakeFileLocks final : public FileLocks
{
public:
    Attempt tryLock(const QString &path) override;
    [[nodiscard]] std::optional<FileIdentity> identify(const QString &path) const override;

    void setHeld(bool held) { m_held = held; }
    void setTruncateRefused(bool refused) { m_truncateRefused = refused; }
    [[nodiscard]] int attempts() const { return m_attempts; }
    // Bytes read through the locked files so far.
    [[nodiscard]] quint64 bytesRead() const { return m_bytesRead; }

private:
    quint64 m_bytesRead = 0;
    bool m_held = false;
    bool m_truncateRefused = false;
    int m_attempts = 0;
};
