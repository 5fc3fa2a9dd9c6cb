#pragma once

#include "platform/worker/thread_handoff.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <memory>

// One background thread per area ("com.halvardon.velmora.<area>"): jobs run there in order,
// and results come back to a receiver on its own thread by queued call.
class AreaWorker final
{
public:
    explicit AreaWorker(const QString &label);
    ~AreaWorker();
    AreaWorker(const AreaWorker &) = delete;
    AreaWorker &operator=(const AreaWorker &) = delete;

    // Runs job on the worker thread after every job posted before it.
    void post(std::function<void()> job);

    // Runs job on the worker, then delivers its result to done on receiver's thread;
    // nothing is delivered when receiver is gone by then.
    template <typename R> void run(std::function<R()> job, QObject *receiver, std::function<void(R)> done)
    {
        QPointer<QObject> guard(receiver);
        QObject *relay = receiver->thread() == m_home->thread() ? m_home : nullptr;
        post([job = std::move(job), guard, relay, done = std::move(done)]() mutable {
            ThreadHandoff::deliver(
                relay, guard, [done = std::move(done), result = job()]() mutable { done(std::move(result)); });
        });
    }

    // Blocks until every job posted so far has run (tests, shutdown).
    void drain();
    [[nodiscard]] QThread *thread() const { return m_thread.get(); }

private:
    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr;
    // Lives on the thread that made the worker, as long as the worker: results for receivers
    // there travel through it (ThreadHandoff::deliver).
    QObject *m_home = nullptr;
};
