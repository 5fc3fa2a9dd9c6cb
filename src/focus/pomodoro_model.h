#pragma once

#include "core/focus_target.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class AppSettings;
class Clock;
class ClockTimer;
class DefaultsStore;
class LiveActivityCenter;
class LoginSession;
class PomodoroNotifier;
class SoundPlayer;
class WrappedHistory;

// The focus-timer engine: work blocks and breaks, and the quick and custom timers as modes of
// the same engine. A finished block never rolls on by itself: the next phase is queued, paused
// at full length, until the user starts it or keeps working. Main thread only.
class PomodoroModel final : public QObject
{
    Q_OBJECT
public:
    enum class Mode { work, shortBreak, longBreak, quickTimer, custom };
    enum class Phase { focus, shortBreak }; // a long break runs as shortBreak with mode longBreak
    enum class Status { idle, running, paused };

    // The longest wait between two ticks: the shown time changes once a second, and a tick is
    // due just when it does (see scheduleTick).
    static constexpr int kTickMs = 1000;
    // A choice offered less than this ago is not accepted (a stray click on the new buttons).
    static constexpr qint64 kChoiceGuardMs = 450;

    struct Services
    {
        Clock &clock;
        AppSettings &settings;
        LiveActivityCenter &activities;
        PomodoroNotifier &notifier;
        SoundPlayer &sound;
        WrappedHistory &history;
    };

    explicit PomodoroModel(Services services, QObject *parent = nullptr);
    ~PomodoroModel() override;

    [[nodiscard]] static QList<Mode> allModes();
    [[nodiscard]] static QString rawValue(Mode mode);
    [[nodiscard]] static std::optional<Mode> modeFromRaw(const QString &raw);
    [[nodiscard]] static QString title(Mode mode);
    [[nodiscard]] static QString symbol(Mode mode);
    [[nodiscard]] static bool isBreak(Mode mode) { return mode == Mode::shortBreak || mode == Mode::longBreak; }
    [[nodiscard]] int minutes(Mode mode) const;

    // Remaining seconds rounded up: "%02d:%02d", minutes unbounded ("120:00").
    [[nodiscard]] static QString formatTime(double remainingSeconds);
    // The user-defaults key of a day's finished blocks ("pomodoro.completed.2026-3-7").
    [[nodiscard]] static QString sessionsKey(const QDate &day);

    [[nodiscard]] Phase phase() const { return m_phase; }
    [[nodiscard]] Status status() const { return m_status; }
    [[nodiscard]] double remaining() const { return m_remaining; }
    [[nodiscard]] double total() const { return m_total; }
    [[nodiscard]] const QList<QDateTime> &sessionsToday() const { return m_sessionsToday; }
    [[nodiscard]] bool awaitingChoice() const { return m_awaitingChoice; }
    // Where the phase-end notifications go (and whether the last one could be shown).
    [[nodiscard]] PomodoroNotifier &notifier() const { return m_notifier; }
    [[nodiscard]] const std::optional<FocusTarget> &focusTarget() const { return m_focusTarget; }
    [[nodiscard]] Mode mode() const { return m_mode; }
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString timeString() const { return formatTime(m_remaining); }
    [[nodiscard]] QString statusText() const;

    // Assigning the mode while idle resets phase and lengths to it; otherwise only the mode changes.
    void setMode(Mode mode);
    void setFocusTarget(std::optional<FocusTarget> target);
    // The modes column's choice: abandons a running, paused or queued block, then sets the mode.
    void selectMode(Mode mode);

    void start(int minutes, Phase phase);
    // A work block that is not a whole number of minutes, or one taken up part-way: it runs for
    // `totalSeconds` with `remainingSeconds` (at most the total) left, and counts like any other.
    void runFocusBlock(double totalSeconds, double remainingSeconds);
    void pause();
    void resume();
    void stop();
    // Ends the current block at once (the tick at zero, and the skip buttons). A work block that
    // never ran (idle or queued) is not counted: that skip behaves like stop().
    void finishPhase();
    void startQueuedPhase();
    void continueWorking();
    void clearChoice();

    // The menu's "Start / pause focus timer" and the dashboard's start: idle starts a counted
    // work block whatever mode the focus tool last used; running pauses; paused resumes.
    void toggleFromMenu();

    // Drops finished blocks that are not of today's local date (after midnight or a sleep).
    void refreshDay();
    // Refreshes the day as soon as the session wakes from sleep, not at the next day check.
    void followSleep(LoginSession &session);

signals:
    // Any published value other than the ticking time changed.
    void stateChanged();
    // The remaining time moved (every tick while running).
    void remainingChanged();
    void sessionsChanged();
    // A phase ran out (a work block, a break or a timer); the shell opens on the timer.
    void phaseEnded();

private:
    void setStatus(Status status);
    void startTimer();
    void stopTimer();
    void tick();
    // Arms the single-shot tick for the moment the whole seconds left next change.
    void scheduleTick();
    void loadSessions();
    void saveSessions();
    void scheduleDayCheck();
    [[nodiscard]] bool acceptChoice(const char *operation) const;

    Clock &m_clock;
    AppSettings &m_settings;
    LiveActivityCenter &m_activities;
    PomodoroNotifier &m_notifier;
    SoundPlayer &m_sound;
    WrappedHistory &m_history;
    DefaultsStore &m_defaults;

    Phase m_phase = Phase::focus;
    Status m_status = Status::idle;
    double m_remaining = 1500;
    double m_total = 1500;
    QList<QDateTime> m_sessionsToday;
    bool m_awaitingChoice = false;
    std::optional<qint64> m_choiceShownAtMs; // monotonic
    std::optional<FocusTarget> m_focusTarget;
    Mode m_mode = Mode::work;
    ClockTimer *m_timer = nullptr;
    // The running block's end on the boot clock: a clock set back or forward moves no block, and
    // time asleep still counts.
    std::optional<qint64> m_endMs;
    ClockTimer *m_dayTimer = nullptr;
};
