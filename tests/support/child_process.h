#pragma once

// A process a test starts that ends with the test, however the test ends.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace testenv {

// A QProcess whose child the kernel kills when the test's thread that started it ends: a test
// binary that aborts, crashes or is killed leaves no bus, mock or player running. Start it from
// the thread that outlives it (the test's own).
class ChildProcess final : public QProcess
{
public:
    explicit ChildProcess(QObject *parent = nullptr)
        : QProcess(parent)
    {
        const pid_t test = ::getpid();
        setChildProcessModifier([test] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The test may have ended between the fork and the line above.
            if (::getppid() != test)
                ::_exit(127);
        });
    }
};

} // namespace testenv
