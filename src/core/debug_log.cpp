#include "core/debug_log.h"

#include "platform/worker/area_worker.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <memory>

namespace DebugLog {
namespace {

struct State
{
    QMutex mutex;
    bool configured = false;
    std::optional<QString> path;
    std::unique_ptr<AreaWorker> worker;
};

State &state()
{
    static State s;
    return s;
}

void ensureConfigured(State &s)
{
    if (s.configured)
        return;
    s.configured = true;
    if (qEnvironmentVariableIsSet("PERCHKIT_DEBUG_LOG"))
        s.path = QFileInfo(qEnvironmentVariable("PERCHKIT_DEBUG_LOG")).absoluteFilePath();
}

// Appends without ever truncating; a line that cannot be written is dropped and the next
// line tries again.
void appendLine(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(bytes);
}

} // namespace

bool isOn()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureConfigured(s);
    return s.path.has_value();
}

std::optional<QString> path()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureConfigured(s);
    return s.path;
}

void write(const QString &message)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    ensureConfigured(s);
    if (!s.path)
        return;
    // Stamped when the event happens, on the caller's thread.
    const QByteArray line = (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ') + message
        + QLatin1Char('\n'))
                                .toUtf8();
    if (!s.worker)
        s.worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.debuglog"));
    s.worker->post([target = *s.path, line] { appendLine(target, line); });
}

void flush()
{
    State &s = state();
    AreaWorker *worker = nullptr;
    {
        QMutexLocker lock(&s.mutex);
        worker = s.worker.get();
    }
    if (worker)
        worker->drain();
}

void configureForTesting(std::optional<QString> newPath)
{
    flush();
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.configured = true;
    s.path = std::move(newPath);
}

} // namespace DebugLog
