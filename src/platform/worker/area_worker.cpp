#include "platform/worker/area_worker.h"

#include <semaphore>

AreaWorker::AreaWorker(const QString &label)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(label);
    m_home = new QObject;
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    m_thread->start(QThread::LowPriority);
}

AreaWorker::~AreaWorker()
{
    m_thread->quit();
    m_thread->wait();
    // The thread has ended, so nothing runs on the context any more. Deleted here: a
    // deleteLater from the ending thread was not always carried out (the leak checker
    // found the context of a worker that lives until exit).
    delete m_context;
    // Results still queued to the home object are dropped with it. A worker is destroyed by its
    // owner, on the thread that made it; at exit that thread's event loop is gone, so a
    // deleteLater would never be carried out.
    delete m_home;
}

void AreaWorker::post(std::function<void()> job)
{
    ThreadHandoff::invoke(m_context, std::move(job));
}

void AreaWorker::drain()
{
    if (QThread::currentThread() == m_thread.get())
        return;
    // A standard semaphore rather than Qt's: its atomics are visible to the thread sanitizer.
    std::binary_semaphore done(0);
    post([&done] { done.release(); });
    done.acquire();
}
