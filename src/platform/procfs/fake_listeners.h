/*
 * Keeps a listener table and a process signaller in memory, filled by tests. Each object guards
 * its state with one mutex, and a handle locks the mutex of the signaller that opened it, so test
 * and worker threads can share them. A signal is recorded only if the pid and start time match
 * both at open() and again at signal().
 */
#pragma once

#include "platform/procfs/listening_sockets.h"
#include "platform/procfs/process_signaller.h"

#include <QList>
#include <QMap>
#include <QMutex>

#include <memory>

// A listener table set by tests; safe to change while a worker reads it.
class FakeListenerTable final : public ListenerTable
{
public:
    // Both are replaced under one lock, but listeners() and process() lock separately: a set()
    // between those calls can leave a listed pid without a process.
    void set(QList<ListenerRow> rows, QMap<qint64, ListenerProcess> processes)
    {
        QMutexLocker lock(&m_mutex);
        m_rows = std::move(rows);
        m_processes = std::move(processes);
    }
    [[nodiscard]] QList<ListenerRow> listeners() override
    {
        QMutexLocker lock(&m_mutex);
        // Only listeners() counts as a scan; process() does not.
        ++m_scans;
        return m_rows;
    }
    [[nodiscard]] std::optional<ListenerProcess> process(qint64 pid) override
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_processes.constFind(pid);
        if (it == m_processes.cend())
            return std::nullopt;
        return *it;
    }
    [[nodiscard]] int scans() const
    {
        QMutexLocker lock(&m_mutex);
        return m_scans;
    }

private:
    mutable QMutex m_mutex;
    QList<ListenerRow> m_rows;
    QMap<qint64, ListenerProcess> m_processes;
    int m_scans = 0;
};

// Records the signals sent; a process is "alive" while its (pid, start time) is in the list.
class FakeProcessSignaller final : public ProcessSignaller
{
public:
    struct Sent
    {
        qint64 pid = 0;
        int signo = 0;
        friend bool operator==(const Sent &, const Sent &) = default;
    };
    // Marking the same pid again replaces its start time, as when a pid is reused. A handle opened
    // for pid 40 with start time 100 fails once setAlive(40, 200) has run.
    void setAlive(qint64 pid, quint64 startTime)
    {
        QMutexLocker lock(&m_mutex);
        m_alive.insert(pid, startTime);
    }
    void setGone(qint64 pid)
    {
        QMutexLocker lock(&m_mutex);
        m_alive.remove(pid);
    }
    [[nodiscard]] QList<Sent> sent() const
    {
        QMutexLocker lock(&m_mutex);
        return m_sent;
    }
    [[nodiscard]] std::unique_ptr<ProcessHandle> open(qint64 pid, quint64 startTime) override
    {
        QMutexLocker lock(&m_mutex);
        // value() gives 0 for an unknown pid, so a start time of 0 would match a process that is
        // not there; it is refused.
        if (m_alive.value(pid) != startTime || startTime == 0)
            return nullptr;
        return std::make_unique<Handle>(this, pid, startTime);
    }

private:
    class Handle final : public ProcessHandle
    {
    public:
        Handle(FakeProcessSignaller *owner, qint64 pid, quint64 startTime)
            : m_owner(owner)
            , m_pid(pid)
            , m_start(startTime)
        { }
        bool signal(int signo) override
        {
            // The check and the record happen under one lock, so setGone() cannot come between
            // them.
            QMutexLocker lock(&m_owner->m_mutex);
            if (m_owner->m_alive.value(m_pid) != m_start)
                return false; // the pinned process is gone; a newcomer on the pid is never hit
            m_owner->m_sent.append({m_pid, signo});
            return true;
        }

    private:
        // Not owned: the signaller must outlive its handles.
        FakeProcessSignaller *m_owner;
        qint64 m_pid;
        quint64 m_start;
    };
    // Mutable so that the const sent() can lock it.
    mutable QMutex m_mutex;
    QMap<qint64, quint64> m_alive;
    QList<Sent> m_sent;
};
