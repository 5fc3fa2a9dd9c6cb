#include "platform/files/save_queue.h"

#include "platform/files/quit_saves.h"
#include "platform/worker/area_worker.h"
#include "platform/worker/thread_handoff.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// The running save's outcome, set on the worker and taken on the store's thread, either by the
// queued call that follows it or by finish() waiting for it.
struct SaveQueue::Outcome
{
    std::mutex lock;
    std::condition_variable arrived;
    std::optional<Result<>> written;
};

SaveQueue::SaveQueue(QString label, std::function<Job()> makeJob, Quit quit, QObject *parent)
    : QObject(parent)
    , m_label(std::move(label))
    , m_makeJob(std::move(makeJob))
    , m_quit(std::move(quit))
    , m_outcome(std::make_shared<Outcome>())
{
    if (m_quit.saves)
        m_quit.saves->join(this);
}

SaveQueue::SaveQueue(QString label, std::function<Job()> makeJob, QObject *parent)
    : SaveQueue(std::move(label), std::move(makeJob), Quit(), parent)
{ }

SaveQueue::~SaveQueue()
{
    if (m_quit.saves)
        m_quit.saves->leave(this);
    // The store flushed before it went: what is left is a save that outlasted its flush, or
    // one its store never asked to be written.
    if (m_running)
        qWarning("%s: a save was still running when the store closed", qPrintable(m_label));
    else if (m_requested)
        qWarning("%s: a change was never saved: the store closed without flushing", qPrintable(m_label));
    // The worker ends once the running save has; its outcome is not taken.
    m_done = nullptr;
    m_worker.reset();
}

QString SaveQueue::name() const
{
    return m_label.section(QLatin1Char('.'), -1);
}

void SaveQueue::request()
{
    m_requested = true;
    if (!m_running)
        start();
}

void SaveQueue::startNow()
{
    if (m_quit.startHeldBack)
        m_quit.startHeldBack();
    // A disk that was full may have room now.
    if (!m_lastFailure.isEmpty())
        m_requested = true;
    if (!m_running && m_requested)
        start();
}

void SaveQueue::start()
{
    m_requested = false;
    Job job = m_makeJob();
    if (!job.write)
        return;
    if (!m_worker)
        m_worker = std::make_unique<AreaWorker>(m_label);
    m_done = std::move(job.done);
    m_running = true;
    m_worker->post([outcome = m_outcome, write = std::move(job.write), self = this] {
        Result<> written = write();
        {
            const std::lock_guard guard(outcome->lock);
            outcome->written = std::move(written);
        }
        outcome->arrived.notify_all();
        // Queued to the queue itself: the worker is stopped before the queue is gone.
        ThreadHandoff::invoke(self, [self] { self->takeOutcome(); });
    });
}

bool SaveQueue::takeOutcome()
{
    std::optional<Result<>> written;
    {
        const std::lock_guard guard(m_outcome->lock);
        written = std::exchange(m_outcome->written, std::nullopt);
    }
    if (!written)
        return false;
    m_running = false;
    m_lastFailure = written->ok() ? QString() : written->error();
    if (const auto done = std::exchange(m_done, {}))
        done(*written);
    if (m_requested)
        start();
    return true;
}

bool SaveQueue::finish(QDeadlineTimer deadline)
{
    if (!m_running && m_requested)
        start();
    while (m_running) {
        {
            std::unique_lock wait(m_outcome->lock);
            const auto left = std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime()));
            if (!m_outcome->arrived.wait_for(wait, deadline.isForever() ? std::chrono::hours(24) : left,
                    [this] { return m_outcome->written.has_value(); }))
                return false;
        }
        takeOutcome();
    }
    return true;
}
