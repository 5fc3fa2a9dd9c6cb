#pragma once

#include "agents/claude_hooks.h"

#include "core/live_activity.h"
#include "platform/sound/sound_player.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class Clock;
class ClockTimer;
class FileLocks;
class FileWatch;

// Turns the events the Claude Code hook appends to the events file into alerts beside the
// notch: one pending alert per session (approval before waiting, oldest first), a 5-second
// "done" flash on stop, and needsUser() for each. Main thread only.
class ClaudeAlertCenter final : public QObject
{
    Q_OBJECT
public:
    struct Dependencies
    {
        Clock &clock;
        LiveActivityCenter &center;
        AppSettings &settings;
        // Plays a sound; nothing = silent.
        std::function<void(Sound)> playSound;
        // The events file's watch and lock.
        FileWatch &watch;
        FileLocks &locks;
        // The hook's files; no events file: the standard ones.
        ClaudeHookFiles hookFiles = {};
    };

    static constexpr qint64 kStaleAfterSeconds = 1800;
    static constexpr qint64 kTrimAboveBytes = 32768;
    // A line longer than this without its line feed is dropped.
    static constexpr qsizetype kMaxLineBytes = 1 << 20;
    // Read at most this much of the events file at a time.
    static constexpr qint64 kMaxReadBytes = 4 << 20;

    explicit ClaudeAlertCenter(Dependencies deps, QObject *parent = nullptr);
    ~ClaudeAlertCenter() override;

    // Starts watching the events file; later calls do nothing.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] int pendingCount() const { return int(m_alerts.size()); }
    [[nodiscard]] bool isSweeping() const;
    // Reads whatever complete lines are new (the watcher calls it; tests may too).
    void readNew();

signals:
    // A session waits for the user, or has finished; the text says which.
    void needsUser(const QString &message);

private:
    struct Alert
    {
        QString sessionId;
        QString project;
        AgentAlertKind kind = AgentAlertKind::approval;
        QDateTime at;
        std::optional<QString> transcript;
    };

    void rearm();
    void handle(const QJsonObject &event);
    void publish();
    void sweepAnswered();

    Dependencies m_deps;
    QString m_path;
    QHash<QString, Alert> m_alerts;
    FileWatch *m_watch;
    FileLocks &m_locks;
    quint64 m_offset = 0;
    QByteArray m_tail; // the start of a line whose line feed has not arrived
    ClockTimer *m_sweep = nullptr;
    bool m_started = false;
};
