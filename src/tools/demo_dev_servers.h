#pragma once

#include "platform/procfs/listening_sockets.h"
#include "platform/procfs/process_signaller.h"

// A demo's dev servers: four made-up processes in the home's code folder (a Next.js and a Vite
// app, Postgres, a Django API), listed as the machine's own table would list them, so the usual
// rules find them. Their start times are unknown, so none of them is ever stopped.
class DemoListenerTable final : public ListenerTable
{
public:
    explicit DemoListenerTable(QString home);
    [[nodiscard]] QList<ListenerRow> listeners() override;
    [[nodiscard]] std::optional<ListenerProcess> process(qint64 pid) override;

private:
    QString m_home;
};

// Signals nothing: writes what it would stop to the debug log and finds no process.
class DemoProcessSignaller final : public ProcessSignaller
{
public:
    [[nodiscard]] std::unique_ptr<ProcessHandle> open(qint64 pid, quint64 startTime) override;
};
