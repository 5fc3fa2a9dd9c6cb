// Preloaded by an end-to-end test: opening a file whose path ends in $VELMORA_STALL_OPEN never
// returns, as an open on a hung network folder would not. Every other open goes through.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// Never returns when the path ends in the suffix, and returns at once otherwise. The wrappers
// below call it before forwarding, so a stalled call never reaches the real open.
void stallIf(const char *path)
{
    // Read again on each call, so a change to the variable takes effect at the next open.
    const char *suffix = std::getenv("VELMORA_STALL_OPEN");
    // An empty suffix would match the end of every path and stall every open. A null path would
    // crash strlen; it goes on to the real function, which reports the error.
    if (!suffix || !*suffix || !path)
        return;
    const size_t n = std::strlen(path);
    const size_t m = std::strlen(suffix);
    // The length test keeps path + n - m inside the string. With suffix "b.json" (6) and path
    // "/a/b.json" (9), the comparison starts at offset 3 and matches. pause() returns after a
    // handled signal, hence the loop.
    if (n >= m && std::strcmp(path + n - m, suffix) == 0)
        for (;;)
            pause();
}

// Callers pass a mode only with O_CREAT or O_TMPFILE; reading one that was not passed is
// undefined, so other flags give 0.
mode_t modeOf(int flags, va_list ap)
{
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared; a plain directory
    // open would pass a simple non-zero test.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(ap, int)) : 0;
}

// RTLD_NEXT looks past this library for the next definition of the name. Calling open by name here
// would come straight back into the wrapper.
template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using Open = int (*)(const char *, int, ...);
using OpenAt = int (*)(int, const char *, int, ...);

} // namespace

extern "C" {

// Defines one wrapper; #name turns the function's name into the string to look up. The mode is
// always forwarded, as 0 where the caller gave none, and the real function ignores it then.
#define VELMORA_FORWARD_OPEN(name)                                                                                     \
    int name(const char *path, int flags, ...)                                                                         \
    {                                                                                                                  \
        va_list ap;                                                                                                    \
        va_start(ap, flags);                                                                                           \
        const mode_t mode = modeOf(flags, ap);                                                                         \
        va_end(ap);                                                                                                    \
        stallIf(path);                                                                                                 \
        return real<Open>(#name)(path, flags, mode);                                                                   \
    }
// The same with a directory descriptor. The suffix is compared with the path as passed, without
// resolving it against dir.
#define VELMORA_FORWARD_OPENAT(name)                                                                                   \
    int name(int dir, const char *path, int flags, ...)                                                                \
    {                                                                                                                  \
        va_list ap;                                                                                                    \
        va_start(ap, flags);                                                                                           \
        const mode_t mode = modeOf(flags, ap);                                                                         \
        va_end(ap);                                                                                                    \
        stallIf(path);                                                                                                 \
        return real<OpenAt>(#name)(dir, path, flags, mode);                                                            \
    }

// Each name is a symbol of its own, so a program built for large files, which calls open64, needs
// its own wrapper.
VELMORA_FORWARD_OPEN(open)
VELMORA_FORWARD_OPEN(open64)
VELMORA_FORWARD_OPENAT(openat)
VELMORA_FORWARD_OPENAT(openat64)
}
