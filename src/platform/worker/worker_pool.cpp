#include "platform/worker/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace WorkerPool {

int cores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

void run(int threads, size_t count, const std::function<void(size_t index, int worker)> &job)
{
    const int n = int(std::min<size_t>(size_t(std::max(1, threads)), std::max<size_t>(1, count)));
    std::atomic<size_t> next {0};
    auto work = [&](int worker) {
        for (size_t i = next++; i < count; i = next++)
            job(i, worker);
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(n - 1));
    for (int w = 1; w < n; ++w)
        pool.emplace_back(work, w);
    work(0);
    for (auto &t : pool)
        t.join();
}

} // namespace WorkerPool
