#pragma once

#include "platform/result.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AreaWorker;

// Saves one store's file off the interface thread, so a lock another process holds on the
// store's folder (a second copy stopped in a debugger, a hung network home) never stops the
// interface. The store says when it changed; when no save of it is running the queue asks the
// store for a job: a write over copies of its state, run on the queue's worker, and what to do
// with the outcome, run back on the store's thread. One save runs at a time; changes made while
// it runs become one save after it, made once its outcome is in, so every save merges from what
// the one before it wrote.
class SaveQueue final : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        // On the worker: touches only what it captured and the store's file.
        std::function<Result<>()> write;
        // On the store's thread, with what write returned.
        std::function<void(const Result<> &written)> done;
    };
    // makeJob runs on the store's thread; a job without a write means nothing is to be saved.
    // label names the worker thread.
    SaveQueue(QString label, std::function<Job()> makeJob, QObject *parent = nullptr);
    // Finishes what is pending first, within kFinishMs.
    ~SaveQueue() override;
    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;

    // The store changed: a save starts now, or after the one running.
    void request();
    // Writes everything asked for so far and takes in the outcomes, waiting for the worker until
    // the deadline at most (quitting, tests). False when a save was still running then.
    bool finish(QDeadlineTimer deadline = QDeadlineTimer(kFinishMs));
    // Nothing asked for is unwritten.
    [[nodiscard]] bool isIdle() const { return !m_running && !m_requested; }

    // How long a store's last save may take at quit: with locks no longer waited for, only the
    // disk's own time.
    static constexpr int kFinishMs = 1000;

private:
    struct Outcome;
    void start();
    // Takes in the running save's outcome when it has come; true when it had.
    bool takeOutcome();

    QString m_label;
    std::function<Job()> m_makeJob;
    std::unique_ptr<AreaWorker> m_worker; // made at the first save
    std::shared_ptr<Outcome> m_outcome;
    std::function<void(const Result<> &)> m_done; // the running save's
    bool m_running = false;
    bool m_requested = false;
};
