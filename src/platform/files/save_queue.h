#pragma once

#include "platform/result.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class AreaWorker;
class QuitSaves;

// Saves one store's file off the interface thread, so a lock another process holds on the
// store's folder (a second copy stopped in a debugger, a hung network home) never stops the
// interface. The store says when it changed; when no save of it is running the queue asks the
// store for a job: a write over copies of its state, run on the queue's worker, and what to do
// with the outcome, run back on the store's thread. One save runs at a time; changes made while
// it runs become one save after it, made once its outcome is in, so every save merges from what
// the one before it wrote.
//
// The store flushes in its own destructor (finish()); the queue's destructor never calls back
// into the store, whatever order the store's members go in.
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
    // How the app's quit reaches the store.
    struct Quit
    {
        // The quit that waits on this store; none: no quit does (a test's store).
        QuitSaves *saves = nullptr;
        // Starts at once what the store holds back from the queue (a pause in typing, a timer),
        // for a quit that is about to wait for it.
        std::function<void()> startHeldBack = {};
    };
    // makeJob runs on the store's thread; a job without a write means nothing is to be saved.
    // label names the worker thread ("com.halvardon.velmora.<store>") and the store in the quit's
    // log (its last part).
    SaveQueue(QString label, std::function<Job()> makeJob, Quit quit, QObject *parent = nullptr);
    // A queue no quit waits on (a test's store).
    SaveQueue(QString label, std::function<Job()> makeJob, QObject *parent = nullptr);
    // Waits for a save still running (a store whose flush gave up), without taking its outcome.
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
    // Why the last save that ended did not write; empty when it did.
    [[nodiscard]] const QString &lastFailure() const { return m_lastFailure; }
    // The store's name in the quit's log: the label's last part.
    [[nodiscard]] QString name() const;

    // How long a store's last save may take when it closes: with locks no longer waited for,
    // only the disk's own time.
    static constexpr int kFinishMs = 1000;

private:
    // The app's quit (quit_saves.h) starts what a queue holds at once and lets go of a queue it
    // outlives.
    friend class QuitSaves;
    struct Outcome;
    void start();
    // Takes in the running save's outcome when it has come; true when it had.
    bool takeOutcome();
    // For a quit: everything held back or asked for starts now, without waiting for it, and a
    // save that failed is tried again.
    void startNow();

    QString m_label;
    std::function<Job()> m_makeJob;
    Quit m_quit;
    std::unique_ptr<AreaWorker> m_worker; // made at the first save
    std::shared_ptr<Outcome> m_outcome;
    std::function<void(const Result<> &)> m_done; // the running save's
    QString m_lastFailure;
    bool m_running = false;
    bool m_requested = false;
};
