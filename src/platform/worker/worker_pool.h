#pragma once

#include <cstddef>
#include <functional>

// A batch of independent jobs spread over a few threads started for the batch; the calling
// thread takes part, and the call returns once every job has run. Jobs are taken in index
// order, each by whichever thread is free first.
namespace WorkerPool {

// Threads the machine runs at once.
[[nodiscard]] int cores();

// Runs job(index, worker) for every index below count on min(threads, count) threads; worker
// (0 for the calling thread) tells the job which thread's own state it may use.
void run(int threads, size_t count, const std::function<void(size_t index, int worker)> &job);

} // namespace WorkerPool
