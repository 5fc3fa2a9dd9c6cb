// Preloaded by an end-to-end test: putting a store's save on the disk (fsync of a save's
// temporary, ".<name>.velmora-save-XXXXXX") takes $VELMORA_SLOW_FSYNC_MS longer, as on a busy
// disk or a network home; and one whose temporary's name holds $VELMORA_STALL_FSYNC never
// returns, as on a hung one. Every other fsync goes through at once.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr const char kTemporaryMark[] = ".velmora-save-";

// The name of the file fd is open on, in buffer; false when it cannot be told.
bool nameOf(int fd, char *buffer, size_t size)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, buffer, size - 1);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    return true;
}

void holdUpIfAStoreSave(int fd)
{
    char name[4096];
    if (!nameOf(fd, name, sizeof name) || !std::strstr(name, kTemporaryMark))
        return;
    const char *stall = std::getenv("VELMORA_STALL_FSYNC");
    if (stall && *stall && std::strstr(name, stall))
        for (;;)
            ::pause();
    const char *slow = std::getenv("VELMORA_SLOW_FSYNC_MS");
    const long ms = slow ? std::strtol(slow, nullptr, 10) : 0;
    if (ms <= 0)
        return;
    timespec left {ms / 1000, (ms % 1000) * 1'000'000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) { }
}

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using Sync = int (*)(int);

} // namespace

extern "C" {

int fsync(int fd)
{
    const int saved = errno;
    holdUpIfAStoreSave(fd);
    errno = saved;
    return real<Sync>("fsync")(fd);
}

int fdatasync(int fd)
{
    const int saved = errno;
    holdUpIfAStoreSave(fd);
    errno = saved;
    return real<Sync>("fdatasync")(fd);
}
}
