#include "platform/procfs/pidfd_signaller.h"

#include "platform/procfs/proc_files.h"
#include "platform/procfs/procfs_listener_table.h"

#include <QFile>

#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

namespace {

class PidfdHandle final : public ProcessHandle
{
public:
    explicit PidfdHandle(int fd)
        : m_fd(fd)
    { }
    ~PidfdHandle() override { ::close(m_fd); }
    bool signal(int signo) override { return ::syscall(SYS_pidfd_send_signal, m_fd, signo, nullptr, 0) == 0; }

private:
    int m_fd;
};

} // namespace

PidfdSignaller::PidfdSignaller(QString procRoot, std::optional<quint64> owner)
    : m_root(std::move(procRoot))
    , m_owner(owner.value_or(ProcOwner::currentUser()))
{ }

std::unique_ptr<ProcessHandle> PidfdSignaller::open(qint64 pid, quint64 startTime)
{
    if (pid <= 0 || startTime == 0)
        return nullptr;
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd < 0)
        return nullptr; // gone (and reaped)
    auto handle = std::make_unique<PidfdHandle>(fd);
    // The pidfd now pins whichever process holds pid; it must be the one that was listed.
    const QByteArray root = QFile::encodeName(m_root);
    const auto stat = ProcFiles::read(root + '/' + QByteArray::number(pid) + "/stat", ProcFiles::kMaxStat);
    if (!stat || ProcText::parseStartTime(*stat) != startTime)
        return nullptr;
    // Another user's process is never ours to stop, whatever we are allowed to do.
    if (!ProcOwner::isOwnedBy(root, pid, m_owner))
        return nullptr;
    // An exited but unreaped process still reads the same; signal 0 tells it is alive.
    if (!handle->signal(0))
        return nullptr;
    return handle;
}
