#include "agents/claude_alert_center.h"

#include "agents/claude_hooks.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/files/file_locks.h"
#include "platform/files/file_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

ClaudeAlertCenter::ClaudeAlertCenter(Dependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_watch(&m_deps.watch)
    , m_locks(m_deps.locks)
{
    // A deleted or replaced file drops out of the watch (the folder event may come first, while
    // the old file is still listed): both events re-arm on whatever file is at the path now.
    auto onChange = [this] {
        rearm();
        readNew();
    };
    connect(m_watch, &FileWatch::fileChanged, this, onChange);
    connect(m_watch, &FileWatch::folderChanged, this, onChange);
    // The hook makes the file again at its next event after it was deleted; the new file often
    // gets the old one's inode, so the folder's reports, not the inode, say it is a new file.
    auto fromStart = [this](const QString &path) {
        if (path != m_path)
            return;
        m_offset = 0;
        m_tail.clear();
    };
    connect(m_watch, &FileWatch::entryRemoved, this, fromStart);
    connect(m_watch, &FileWatch::entryAdded, this, fromStart);
}

ClaudeAlertCenter::~ClaudeAlertCenter() = default;

bool ClaudeAlertCenter::isSweeping() const
{
    return m_sweep && m_sweep->isActive();
}

void ClaudeAlertCenter::start()
{
    if (m_started)
        return;
    m_started = true;
    if (m_deps.hookFiles.events.isEmpty())
        m_deps.hookFiles = ClaudeHookFiles::standard();
    m_path = QFileInfo(m_deps.hookFiles.events).absoluteFilePath();
    const QString folder = QFileInfo(m_path).absolutePath();
    QDir().mkpath(folder);
    if (!QFileInfo::exists(m_path)) {
        QFile f(m_path);
        (void)f.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    // Lines already in the file are never handled.
    if (const auto file = m_locks.identify(m_path))
        m_offset = file->size;
    if (!m_watch->watchFolder(folder)) {
        DebugLog::write([&] { return QStringLiteral("claude alerts: cannot watch ") + m_path; });
        return;
    }
    rearm();
    DebugLog::write([this] {
        return QStringLiteral("claude alerts: watching events, hooks installed=")
            + (ClaudeHooks::isInstalled(m_deps.hookFiles) ? QStringLiteral("true") : QStringLiteral("false"));
    });
}

// The file watch ends when the file is deleted or replaced; the folder watch brings it back.
void ClaudeAlertCenter::rearm()
{
    if (QFileInfo::exists(m_path) && !m_watch->isWatchingFile(m_path))
        m_watch->watchFile(m_path);
}

void ClaudeAlertCenter::readNew()
{
    if (!m_started)
        return;
    // The hook appends under the same lock: reading to the end and emptying the file is one step.
    // A writer holds it only for one short append; never wait on the GUI thread, try again soon.
    FileLocks::Attempt attempt = m_locks.tryLock(m_path);
    if (attempt.outcome == FileLocks::Outcome::busy) {
        QTimer::singleShot(20, this, &ClaudeAlertCenter::readNew);
        return;
    }
    if (!attempt.file)
        return;
    LockedFile &file = *attempt.file;
    QList<QJsonObject> events;
    if (const auto now = file.identity()) {
        const quint64 end = now->size;
        if (end < m_offset) {
            // Emptied by someone else: its start is new.
            m_offset = 0;
            m_tail.clear();
        }
        if (end > m_offset) {
            // A burst (or a file grown by gigabytes) is read a slice per turn of the event loop.
            const quint64 take = std::min<quint64>(end - m_offset, quint64(kMaxReadBytes));
            if (take < end - m_offset)
                QTimer::singleShot(0, this, &ClaudeAlertCenter::readNew);
            const QByteArray fresh = file.read(m_offset, take);
            m_offset += quint64(fresh.size());
            // A line still missing its line feed waits in the tail; it is not read again.
            QByteArray bytes = m_tail + fresh;
            const qsizetype lastLf = bytes.lastIndexOf('\n');
            m_tail = bytes.mid(lastLf + 1);
            if (m_tail.size() > kMaxLineBytes)
                m_tail.clear();
            bytes.truncate(lastLf + 1);
            for (const QByteArray &line : bytes.split('\n')) {
                if (line.isEmpty())
                    continue;
                const QJsonDocument doc = QJsonDocument::fromJson(line);
                if (doc.isObject())
                    events.append(doc.object());
            }
            // Emptied once large and read through; a failed truncation keeps the position, so
            // old events are never handled twice.
            if (end >= quint64(kTrimAboveBytes) + 1 && m_tail.isEmpty() && m_offset >= end && file.isWritable()
                && file.truncate())
                m_offset = 0;
        }
    }
    attempt.file.reset();
    for (const QJsonObject &event : std::as_const(events))
        handle(event);
}

void ClaudeAlertCenter::handle(const QJsonObject &event)
{
    const QJsonValue sid = event.value(QStringLiteral("session_id"));
    if (!sid.isString())
        return;
    const QString sessionId = sid.toString();
    const QJsonValue cwd = event.value(QStringLiteral("cwd"));
    QString project = QStringLiteral("Claude Code");
    if (cwd.isString() && !cwd.toString().isEmpty()) {
        const QString last = QFileInfo(cwd.toString()).fileName();
        project = last.isEmpty() ? cwd.toString() : last;
    }
    std::optional<QString> transcript;
    if (const QJsonValue t = event.value(QStringLiteral("transcript_path")); t.isString())
        transcript = t.toString();
    const QString name = event.value(QStringLiteral("hook_event_name")).toString();

    if (name == QLatin1String("Notification")) {
        const QString type = event.value(QStringLiteral("notification_type")).toString();
        AgentAlertKind kind = AgentAlertKind::approval;
        if (type == QLatin1String("idle_prompt")) {
            const auto existing = m_alerts.constFind(sessionId);
            if (existing != m_alerts.cend() && existing->kind == AgentAlertKind::approval)
                return;
            kind = AgentAlertKind::waiting;
        }
        m_alerts.insert(sessionId, Alert {sessionId, project, kind, m_deps.clock.now(), transcript});
        DebugLog::write([&] { return QStringLiteral("claude alerts: ") + type + QStringLiteral(" in ") + project; });
        const bool approval = kind == AgentAlertKind::approval;
        emit needsUser(
            approval ? QStringLiteral("Claude needs your approval") : QStringLiteral("Claude is waiting for you"));
        if (m_deps.settings.playSounds() && m_deps.playSound)
            m_deps.playSound(approval ? Sound::agentNeedsApproval : Sound::agentWaiting);
        publish();
    } else if (name == QLatin1String("Stop")) {
        const QJsonValue active = event.value(QStringLiteral("stop_hook_active"));
        if (active.isBool() && active.toBool())
            return;
        m_alerts.remove(sessionId);
        m_deps.center.flash(LiveActivity(Activity::AgentAlert {project, AgentAlertKind::done}), 5);
        emit needsUser(QStringLiteral("Claude finished in ") + project);
        DebugLog::write([&] { return QStringLiteral("claude alerts: done in ") + project; });
        publish();
    } else if (name == QLatin1String("UserPromptSubmit")) {
        m_alerts.remove(sessionId);
        publish();
    }
}

void ClaudeAlertCenter::publish()
{
    QList<const Alert *> sorted;
    for (const Alert &a : std::as_const(m_alerts))
        sorted.append(&a);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Alert *a, const Alert *b) {
        if (a->kind != b->kind)
            return a->kind == AgentAlertKind::approval;
        return a->at < b->at;
    });
    if (sorted.isEmpty())
        m_deps.center.setEntry(LiveActivityCenter::Source::agentAlert, std::nullopt);
    else
        m_deps.center.setEntry(LiveActivityCenter::Source::agentAlert,
            LiveActivity(Activity::AgentAlert {sorted.first()->project, sorted.first()->kind}));
    m_deps.center.recompute();

    if (!m_alerts.isEmpty()) {
        if (!m_sweep) {
            m_sweep = m_deps.clock.createTimer(this);
            m_sweep->setSingleShot(false);
            connect(m_sweep, &ClockTimer::timeout, this, &ClaudeAlertCenter::sweepAnswered);
        }
        if (!m_sweep->isActive())
            m_sweep->start(2000);
    } else if (m_sweep) {
        m_sweep->stop();
    }
}

void ClaudeAlertCenter::sweepAnswered()
{
    const QDateTime now = m_deps.clock.now();
    for (auto it = m_alerts.begin(); it != m_alerts.end();) {
        bool drop = it->at.msecsTo(now) > kStaleAfterSeconds * 1000;
        if (!drop && it->transcript) {
            const QFileInfo info(*it->transcript);
            if (info.exists()) {
                const QDateTime modified = info.lastModified();
                drop = modified.isValid() && modified > it->at.addSecs(1);
            }
        }
        it = drop ? m_alerts.erase(it) : std::next(it);
    }
    publish();
}
