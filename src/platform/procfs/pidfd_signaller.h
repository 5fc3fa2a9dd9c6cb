#pragma once

#include "platform/linux_backend.h"

#include "platform/procfs/process_signaller.h"

#include <QString>

#include <optional>

// Signals through a pidfd, opened before the start time and the owner are checked again, so
// the checks and the signal concern the same process. Only the processes of one user (by
// default the one the app runs as) are handed out, also when the app runs as root.
class PidfdSignaller final : public ProcessSignaller
{
public:
    explicit PidfdSignaller(QString procRoot = QStringLiteral("/proc"), std::optional<quint64> owner = std::nullopt);
    [[nodiscard]] std::unique_ptr<ProcessHandle> open(qint64 pid, quint64 startTime) override;

private:
    QString m_root;
    quint64 m_owner;
};
