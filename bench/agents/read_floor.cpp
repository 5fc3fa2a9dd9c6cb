// The plainest read of a list of files: each read whole through one 256 KiB buffer per thread,
// the bytes touched and dropped. A floor for the agent-log scan that, unlike cat, pays nothing
// per file beyond open and close.
//   agents_read_floor [threads] < list of paths, one a line
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    std::vector<std::string> paths;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty())
            paths.push_back(line);
    std::atomic<size_t> next {0};
    std::atomic<long long> total {0};
    std::atomic<unsigned> sum {0};
    auto work = [&] {
        std::vector<char> buffer(256 << 10);
        long long bytes = 0;
        unsigned touched = 0;
        for (size_t i = next++; i < paths.size(); i = next++) {
            const int fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            off_t at = 0;
            for (ssize_t n; (n = ::pread(fd, buffer.data(), buffer.size(), at)) > 0; at += n) {
                bytes += n;
                for (ssize_t k = 0; k < n; k += 64)
                    touched += static_cast<unsigned char>(buffer[size_t(k)]);
            }
            ::close(fd);
        }
        total += bytes;
        sum += touched;
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (auto &t : pool)
        t.join();
    std::printf("%lld bytes (%u)\n", total.load(), sum.load() & 1u);
    return 0;
}
