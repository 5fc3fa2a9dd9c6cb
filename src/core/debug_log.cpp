/*
 * Appends time-stamped, escaped lines to an optional log file from a background worker. The public
 * functions share one State behind a mutex, and whichever runs first settles whether the log is
 * on. write stamps and queues a line on the caller's thread, the worker opens the file and appends
 * it, and flush waits for the worker to catch up.
 */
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
    // Never destroyed: the save that runs while exit() ends the process still logs.
    static auto *const s = new State;
    return *s;
}

// The caller must hold the mutex. The environment is read once, and a relative path is made
// absolute then, so a later change of working directory does not move the log.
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
    // The file is opened anew for each line, and its folder is created only after an opening has
    // failed, so the usual case costs one open.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    file.write(bytes);
}

} // namespace

QString escaped(const QString &message)
{
    QString out;
    out.reserve(message.size());
    for (const QChar c : message) {
        const char16_t u = c.unicode();
        switch (u) {
        // Doubling the backslash keeps a typed backslash followed by n distinct from a real line
        // break.
        case u'\\':
            out += QLatin1String("\\\\");
            continue;
        case u'\n':
            out += QLatin1String("\\n");
            continue;
        case u'\r':
            out += QLatin1String("\\r");
            continue;
        case u'\t':
            out += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        // C0 and C1 controls, DEL, and the Unicode line and paragraph separators end or redraw
        // lines in a viewer; bidirectional overrides reorder what follows them.
        const bool control = u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029
            || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
        if (control)
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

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
    const QByteArray line = (QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char(' ')
        + escaped(message) + QLatin1Char('\n'))
                                .toUtf8();
    // The worker is created by the first line written, so a log that is off never starts one.
    if (!s.worker)
        s.worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.debuglog"));
    // Posting under the same lock as the stamping queues lines in the order they were stamped. The
    // path is copied into the job, so a later configureForTesting does not redirect it.
    s.worker->post([target = *s.path, line] { appendLine(target, line); });
}

void flush()
{
    State &s = state();
    AreaWorker *worker = nullptr;
    {
        // The lock is released before draining, so other threads can still log meanwhile. The
        // pointer stays good because the worker is never replaced once made.
        QMutexLocker lock(&s.mutex);
        worker = s.worker.get();
    }
    if (worker)
        worker->drain();
}

void configureForTesting(std::optional<QString> newPath)
{
    // Must come before the lock, since flush takes the same non-recursive mutex and would
    // deadlock. It also lets queued lines reach the old file first.
    flush();
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.configured = true;
    s.path = std::move(newPath);
}

void writePlace(const QString &what, const QRect &place, QRect &last)
{
    // While the log is off, last stays untouched, so the place is still reported once the log is
    // on.
    if (!isOn() || place == last)
        return;
    last = place;
    write(QStringLiteral("%1 at %2,%3 %4x%5")
              .arg(what)
              .arg(place.x())
              .arg(place.y())
              .arg(place.width())
              .arg(place.height()));
}

} // namespace DebugLog
