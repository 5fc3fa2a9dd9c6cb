// Starts a program and reports the milliseconds from exec to the first dark pixel at a point of
// the screen, watched by asking the X server for that pixel over and over. Both programs a
// benchmark compares are measured by the same watcher, so the figure is what a user would see.
//   velmora-first-pixel X Y [--evict LIST] [--maps-out FILE] -- PROGRAM [ARGS...]
// --evict: drop the page cache of every file named in LIST (one a line) first: a cold start
// without dropping the whole machine's caches. --maps-out: the files the program has mapped
// once the pixel showed (a list for --evict). Exit 1 when no pixel came within 30 s.
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool darkAt(xcb_connection_t *c, xcb_window_t root, int x, int y)
{
    auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(c, cookie, nullptr);
    if (!reply)
        return false;
    const uint8_t *p = xcb_get_image_data(reply);
    const int n = xcb_get_image_data_length(reply);
    // 24-bit depth in 32-bit pixels: blue, green, red.
    const bool dark = n >= 3 && p[0] < 40 && p[1] < 40 && p[2] < 40;
    free(reply);
    return dark;
}

void evict(const std::string &list)
{
    std::ifstream in(list);
    std::string path;
    while (std::getline(in, path)) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        fdatasync(fd);
        posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        close(fd);
    }
}

void writeMaps(pid_t pid, const std::string &out)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> files;
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find(" /");
        if (slash != std::string::npos)
            files.insert(line.substr(slash + 1));
    }
    std::ofstream o(out);
    for (const auto &f : files)
        o << f << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y [--evict LIST] [--maps-out FILE] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    std::string evictList, mapsOut;
    int i = 3;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--evict") && i + 1 < argc)
            evictList = argv[++i];
        else if (!std::strcmp(argv[i], "--maps-out") && i + 1 < argc)
            mapsOut = argv[++i];
    }
    if (i + 1 >= argc) {
        std::fprintf(stderr, "no program given\n");
        return 2;
    }
    char **program = argv + i + 1;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (darkAt(c, root, x, y)) {
        std::fprintf(stderr, "the pixel is dark before the program starts\n");
        return 2;
    }
    if (!evictList.empty())
        evict(evictList);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(program[0], program);
        _exit(127);
    }
    int status = 0;
    bool seen = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (darkAt(c, root, x, y)) {
            seen = true;
            break;
        }
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (seen && !mapsOut.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writeMaps(pid, mapsOut);
    }
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    xcb_disconnect(c);
    if (!seen) {
        std::fprintf(stderr, "no dark pixel at %d,%d\n", x, y);
        return 1;
    }
    std::printf("%.1f\n", ms);
    return 0;
}
