#include "platform/procfs/process_table.h"

#include <cstring>

namespace {

bool mentions(const char *data, size_t size, const QList<QByteArray> &words)
{
    for (const QByteArray &w : words)
        if (!w.isEmpty() && ::memmem(data, size, w.constData(), size_t(w.size())))
            return true;
    return false;
}

} // namespace

QList<ProcessInfo> ProcessTable::processesMentioning(const QList<QByteArray> &words)
{
    QList<ProcessInfo> out;
    for (ProcessInfo &p : processes()) {
        const QByteArray exe = p.executable.toUtf8();
        const QByteArray args = p.arguments.toUtf8();
        if (mentions(exe.constData(), size_t(exe.size()), words)
            || mentions(args.constData(), size_t(args.size()), words))
            out.append(std::move(p));
    }
    return out;
}
