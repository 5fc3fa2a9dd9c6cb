/*
 * Serves a fixed table of sample processes through the listener interface, and a signaller that
 * logs instead of stopping anything. listeners() gives out port and pid pairs, and process() takes
 * one of those pids and fills in the command, paths and working folder. Both read the same
 * constant table, so a listed pid can be looked up.
 */
#include "tools/demo_dev_servers.h"

#include "core/debug_log.h"

namespace {

struct Sample
{
    int port;
    qint64 pid;
    const char *command;
    const char *arguments;
    const char *executable;
    const char *project; // under ~/code; none: the process's own folder is not shown
};

// By port, as the table lists them.
constexpr Sample kSamples[] = {
    {3000, 48211, "node", "node node_modules/.bin/next dev", "/usr/bin/node", "aurora-shop"},
    {5173, 48307, "node", "node node_modules/.bin/vite", "/usr/bin/node", "orbit-dashboard"},
    {5432, 612, "postgres", "/usr/lib/postgresql/15/bin/postgres -D /var/lib/postgresql/15/main",
        "/usr/lib/postgresql/15/bin/postgres", nullptr},
    {8000, 50144, "python3", "python3 manage.py runserver", "/usr/bin/python3.11", "northwind-api"},
};

} // namespace

DemoListenerTable::DemoListenerTable(QString home)
    : m_home(std::move(home))
{ }

QList<ListenerRow> DemoListenerTable::listeners()
{
    QList<ListenerRow> rows;
    for (const Sample &s : kSamples)
        rows << ListenerRow {s.port, s.pid};
    return rows;
}

// The folder is built from the home given at construction: with /home/ann, pid 48211 gets
// /home/ann/code/aurora-shop. A sample without a project leaves cwd unset, and a pid outside the
// table yields nothing.
std::optional<ListenerProcess> DemoListenerTable::process(qint64 pid)
{
    for (const Sample &s : kSamples) {
        if (s.pid != pid)
            continue;
        ListenerProcess p;
        p.command = QString::fromLatin1(s.command);
        p.arguments = QString::fromLatin1(s.arguments);
        p.executable = QString::fromLatin1(s.executable);
        if (s.project)
            p.cwd = m_home + QStringLiteral("/code/") + QLatin1String(s.project);
        return p;
    }
    return std::nullopt;
}

std::unique_ptr<ProcessHandle> DemoProcessSignaller::open(qint64 pid, quint64 startTime)
{
    Q_UNUSED(startTime);
    // The null handle returned after this line tells the caller that no process was found.
    DebugLog::write(QStringLiteral("demo: would stop process %1").arg(pid));
    return nullptr;
}
