#include "platform/signals/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

int g_pipe[2] = {-1, -1};
sem_t g_watchdog;
bool g_hasWatchdog = false;
volatile sig_atomic_t g_firstSignal = 0;
std::atomic<bool> g_armed {false};
std::atomic<bool> g_saved {false};

// Starts the deadline once; async-signal-safe (a lock-free exchange and sem_post).
void armWatchdog()
{
    if (g_hasWatchdog && !g_armed.exchange(true))
        ::sem_post(&g_watchdog);
}

extern "C" void onQuitSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe: one write; a full pipe already holds a pending quit.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    if (g_firstSignal == 0) {
        g_firstSignal = signalNumber;
        armWatchdog();
    }
    errno = saved;
}

void say(const char *line, int length)
{
    if (length > 0) {
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, size_t(length));
    }
}

// Ends a quit that could not save everything: by the signal that asked for it, as whoever sent it
// expects, else with status 1; what stands in the way is said first ("still busy 1500 ms").
[[noreturn]] void endUnsavedBecause(const char *why)
{
    const int signalNumber = g_firstSignal;
    char line[200];
    if (signalNumber == 0) {
        say(line, std::snprintf(line, sizeof line, "velmora: %s after quitting; ending unsaved\n", why));
        ::_exit(1);
    }
    say(line,
        std::snprintf(line, sizeof line, "velmora: %s after signal %d; ending without the last unsaved change\n", why,
            signalNumber));
    // Ended by the signal itself; the exit is the fallback.
    ::signal(signalNumber, SIG_DFL);
    ::kill(::getpid(), signalNumber);
    ::_exit(128 + signalNumber);
}

// Waits for the first signal or quit, gives the app the deadline to save and end, then ends
// the process.
void watch()
{
    while (::sem_wait(&g_watchdog) != 0 && errno == EINTR) { }
    timespec left {QuitSignals::kQuitDeadlineMs / 1000, (QuitSignals::kQuitDeadlineMs % 1000) * 1'000'000L};
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) { }
    char line[160];
    if (g_saved.load()) {
        // Everything is on disk; only the ending itself hangs (a worker stuck in a read).
        say(line,
            std::snprintf(line, sizeof line, "velmora: saved, but still ending %d ms after quitting; ending now\n",
                QuitSignals::kQuitDeadlineMs));
        ::_exit(0);
    }
    char why[64];
    std::snprintf(why, sizeof why, "still busy %d ms", QuitSignals::kQuitDeadlineMs);
    endUnsavedBecause(why);
}

} // namespace

QuitSignals &QuitSignals::ensureInstalled()
{
    static QuitSignals *instance = new QuitSignals();
    return *instance;
}

QuitSignals::QuitSignals()
    : QObject(QCoreApplication::instance())
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("quit signals: cannot create the pipe; termination signals end the app without saving");
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);

    if (::sem_init(&g_watchdog, 0, 0) == 0) {
        g_hasWatchdog = true;
        std::thread(watch).detach();
    } else
        qWarning("quit signals: no watchdog; a busy app may not answer a termination signal");

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signalNumber, &action, nullptr);
}

void QuitSignals::startDeadline()
{
    armWatchdog();
}

void QuitSignals::noteSaved()
{
    g_saved.store(true);
}

void QuitSignals::endUnsaved()
{
    char why[80];
    std::snprintf(why, sizeof why, "not every store saved within %d ms", kSaveDeadlineMs);
    endUnsavedBecause(why);
}

namespace {
// Touched on the GUI thread only, and by exit() run there (Qt ends the process from it).
std::function<void()> &exitSave()
{
    static std::function<void()> save;
    return save;
}
} // namespace

void QuitSignals::saveOnExit(std::function<void()> save)
{
    // Made before the exit handler is registered, so it is destroyed only after the handler ran.
    std::function<void()> &slot = exitSave();
    static const bool registered = std::atexit([] {
        if (const std::function<void()> pending = std::exchange(exitSave(), nullptr)) {
            startDeadline();
            pending();
        }
    }) == 0;
    Q_UNUSED(registered);
    slot = std::move(save);
}

void QuitSignals::clearExitSave()
{
    exitSave() = nullptr;
}

void QuitSignals::readPipe()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1)
        last = byte;
    if (last == 0)
        return;
    emit received(last);
    QCoreApplication::quit();
}
