#pragma once

#include <QList>
#include <QString>

#include <optional>

// A process that holds a listening TCP socket on a port.
struct ListenerRow
{
    int port = 0;
    qint64 pid = 0;
    friend bool operator==(const ListenerRow &, const ListenerRow &) = default;
};

// What can be read of such a process. Fields that cannot be read stay empty.
struct ListenerProcess
{
    QString command; // the short command name (at most 15 characters)
    QString arguments; // the command line, its parts joined by spaces
    QString executable; // the executable's path
    QString cwd; // the working folder
    quint64 startTime = 0; // clock ticks after boot; with the pid it names one process
};

// Listening TCP sockets and the processes that hold them. Safe to use from a worker thread.
class ListenerTable
{
public:
    virtual ~ListenerTable() = default;
    // Every (port, pid) pair of a listening IPv4 or IPv6 socket held by one of the user's own
    // processes, sorted by port, then pid, without repeats. Other users' processes are never
    // listed, also when we could look into them (running as root).
    [[nodiscard]] virtual QList<ListenerRow> listeners() = 0;
    // Nothing when the process has gone.
    [[nodiscard]] virtual std::optional<ListenerProcess> process(qint64 pid) = 0;
};
