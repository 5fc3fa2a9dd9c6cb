/*
 * Runs focus blocks, breaks and one-off timers through idle, running and paused, and keeps the
 * list of work blocks finished today. A running phase is defined by its end on the boot clock, and
 * tick recomputes the time left from that. finishPhase returns a one-off timer to idle, or queues
 * the next phase as paused with a choice pending; from then on the phase names what comes next,
 * not what just ended. startQueuedPhase and continueWorking answer the choice, and clearChoice
 * drops it. A second timer removes blocks of earlier days from the list.
 */
#include "focus/pomodoro_model.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/enum_table.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "focus/pomodoro_notifier.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/session/login_session.h"
#include "platform/sound/sound_player.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace {

// The day check wakes at local midnight, and at least this often so a wake from sleep (which
// monotonic timers do not count) is noticed soon.
constexpr qint64 kDayCheckMaxMs = 10 * 60 * 1000;

struct ModeInfo
{
    PomodoroModel::Mode value;
    const char *raw;
    const char *title;
    const char *symbol;
};

using Mode = PomodoroModel::Mode;
// Rows must follow the order of the enum, which the assertion below enforces at build time. The
// second column is the text that modeFromRaw matches, so changing it makes text written earlier
// unreadable.
constexpr EnumTable kModes {std::to_array<ModeInfo>({
    {Mode::work, "work", "Work", "briefcase.fill"},
    {Mode::shortBreak, "shortBreak", "Short Break", "cup.and.saucer.fill"},
    {Mode::longBreak, "longBreak", "Long Break", "leaf.fill"},
    {Mode::quickTimer, "quickTimer", "Quick Timer", "timer"},
    {Mode::custom, "custom", "Custom", "timer"},
})};
static_assert(kModes.inDeclarationOrder());

} // namespace

PomodoroModel::PomodoroModel(Services services, QObject *parent)
    : QObject(parent)
    , m_clock(services.clock)
    , m_settings(services.settings)
    , m_activities(services.activities)
    , m_notifier(services.notifier)
    , m_sound(services.sound)
    , m_history(services.history)
    , m_defaults(services.settings.defaults())
{
    // The notification's answers come back as the notifier's signals; it never calls the model.
    connect(&m_notifier, &PomodoroNotifier::keepWorkingChosen, this, &PomodoroModel::continueWorking);
    connect(&m_notifier, &PomodoroNotifier::nextPhaseChosen, this, &PomodoroModel::startQueuedPhase);
    connect(&m_notifier, &PomodoroNotifier::choiceDismissed, this, &PomodoroModel::clearChoice);
    m_timer = m_clock.createTimer(this);
    // Single shot because the waits differ in length: each tick works out the next one in
    // scheduleTick.
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &PomodoroModel::tick);
    m_dayTimer = m_clock.createTimer(this);
    m_dayTimer->setSingleShot(true);
    connect(m_dayTimer, &ClockTimer::timeout, this, [this] {
        refreshDay();
        scheduleDayCheck();
    });
    loadSessions();
    scheduleDayCheck();
}

PomodoroModel::~PomodoroModel() = default;

QList<PomodoroModel::Mode> PomodoroModel::allModes()
{
    return kModes.all();
}

QString PomodoroModel::rawValue(Mode mode)
{
    return kModes.rawValue(mode);
}

std::optional<PomodoroModel::Mode> PomodoroModel::modeFromRaw(const QString &raw)
{
    return kModes.fromRawValue(raw);
}

QString PomodoroModel::title(Mode mode)
{
    return QString::fromUtf8(kModes[mode].title);
}

QString PomodoroModel::symbol(Mode mode)
{
    return QString::fromLatin1(kModes[mode].symbol);
}

// Read from the settings on each call, so a changed length applies the next time a phase is
// loaded, not to the one in progress.
int PomodoroModel::minutes(Mode mode) const
{
    switch (mode) {
    case Mode::work:
        return m_settings.focusMinutes();
    case Mode::shortBreak:
        return m_settings.breakMinutes();
    case Mode::longBreak:
        return m_settings.longBreakMinutes();
    case Mode::quickTimer:
        return m_settings.quickTimerMinutes();
    case Mode::custom:
        return m_settings.customTimerMinutes();
    }
    return 0;
}

QString PomodoroModel::formatTime(double remainingSeconds)
{
    // Rounds up, so 00:00 appears only once no time is left, and 59.2 shows as 01:00. Minutes do
    // not roll over into hours: 5400 seconds reads 90:00.
    const qint64 s = std::max<qint64>(0, static_cast<qint64>(std::ceil(remainingSeconds)));
    return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
}

// Month and day are not zero-padded, as in 2024-3-5. loadSessions and saveSessions both build
// their keys here, so a changed format would leave the stored day unread.
QString PomodoroModel::sessionsKey(const QDate &day)
{
    return QStringLiteral("pomodoro.completed.%1-%2-%3")
        .arg(day.isValid() ? day.year() : 0)
        .arg(day.isValid() ? day.month() : 0)
        .arg(day.isValid() ? day.day() : 0);
}

double PomodoroModel::progress() const
{
    // Avoids dividing by zero when a phase has no length. With 1500 seconds in total and 375 left,
    // the result is 0.75.
    if (m_total <= 0)
        return 0;
    return std::clamp(1.0 - m_remaining / m_total, 0.0, 1.0);
}

QString PomodoroModel::statusText() const
{
    // While a choice is pending the status is paused, so these checks must come before the switch.
    // The phase is the queued one: a queued break means that work has just ended.
    if (m_awaitingChoice && m_phase == Phase::shortBreak)
        return QStringLiteral("Work session done");
    if (m_awaitingChoice && m_phase == Phase::focus)
        return QStringLiteral("Break over");
    switch (m_status) {
    case Status::idle:
        return QStringLiteral("Ready to focus");
    case Status::paused:
        return QStringLiteral("Paused");
    case Status::running:
        return m_phase == Phase::shortBreak ? QStringLiteral("Break") : QStringLiteral("Running");
    }
    return {};
}

// Keeps the live activity in step with the status, with an entry present while running or paused.
// It does not emit stateChanged; callers do that once their other fields are set.
void PomodoroModel::setStatus(Status status)
{
    m_status = status;
    if (status == Status::idle)
        m_activities.setEntry(LiveActivityCenter::Source::pomodoro, std::nullopt);
    else
        m_activities.setEntry(LiveActivityCenter::Source::pomodoro, LiveActivity(Activity::Pomodoro {}));
    m_activities.recompute();
}

void PomodoroModel::setMode(Mode mode)
{
    m_mode = mode;
    // Outside idle only the mode changes, and the phase and times of the current block stay as
    // they are.
    if (m_status == Status::idle) {
        m_phase = isBreak(mode) ? Phase::shortBreak : Phase::focus;
        m_total = minutes(mode) * 60.0;
        m_remaining = m_total;
        emit remainingChanged();
    }
    emit stateChanged();
}

void PomodoroModel::selectMode(Mode mode)
{
    // Stopping first makes the model idle, without which setMode would not load the length of the
    // new mode.
    if (m_status != Status::idle)
        stop();
    setMode(mode);
}

void PomodoroModel::setFocusTarget(std::optional<FocusTarget> target)
{
    if (m_focusTarget == target)
        return;
    m_focusTarget = std::move(target);
    emit stateChanged();
}

void PomodoroModel::start(int minutes, Phase phase)
{
    clearChoice();
    m_notifier.requestAuthorizationIfNeeded();
    m_phase = phase;
    m_total = minutes * 60.0;
    m_remaining = m_total;
    // The end is a fixed point on the clock, so a late tick shortens the next wait instead of
    // stretching the block.
    m_endMs = m_clock.bootTimeMs() + static_cast<qint64>(m_remaining * 1000.0);
    setStatus(Status::running);
    startTimer();
    emit remainingChanged();
    emit stateChanged();
}

void PomodoroModel::runFocusBlock(double totalSeconds, double remainingSeconds)
{
    // start handles the pending choice, the authorization request and the status. Its 25 minutes
    // are only a placeholder: total, time left and end are replaced below, and the timer is set
    // again for the new end.
    start(25, Phase::focus);
    m_total = totalSeconds;
    m_remaining = std::clamp(remainingSeconds, 0.0, totalSeconds);
    m_endMs = m_clock.bootTimeMs() + static_cast<qint64>(std::llround(m_remaining * 1000.0));
    startTimer();
    emit remainingChanged();
    emit stateChanged();
}

void PomodoroModel::startTimer()
{
    m_timer->stop();
    scheduleTick();
}

void PomodoroModel::scheduleTick()
{
    if (!m_endMs)
        return;
    // The text shows whole seconds rounded up: it changes when the time left crosses a whole
    // second, so the tick lands there rather than polling in between. After a sleep (which the
    // timer does not count) the next tick is still at most a second away.
    const qint64 left = *m_endMs - m_clock.bootTimeMs();
    // With a 1000 ms tick and 2300 ms left, the wait is 300, which leaves exactly 2000; from there
    // it is a full 1000. At or past the end the wait is 0, so tick finishes the phase at once.
    const qint64 wait = left > 0 ? (left - 1) % kTickMs + 1 : 0;
    m_timer->start(wait);
}

void PomodoroModel::stopTimer()
{
    m_timer->stop();
}

void PomodoroModel::tick()
{
    if (m_status != Status::running || !m_endMs)
        return;
    const double left = static_cast<double>(*m_endMs - m_clock.bootTimeMs()) / 1000.0;
    m_remaining = std::max(0.0, left);
    // A slot connected here may pause or stop the model, so the status is checked again before
    // another tick is scheduled.
    emit remainingChanged();
    if (m_remaining <= 0)
        finishPhase();
    else if (m_status == Status::running)
        scheduleTick();
}

void PomodoroModel::pause()
{
    if (m_status != Status::running)
        return;
    // Brings m_remaining up to the present moment, because resume computes the new end from it.
    tick();
    // The tick may have ended the block; a finished block is not paused again.
    if (m_status != Status::running)
        return;
    setStatus(Status::paused);
    stopTimer();
    emit stateChanged();
}

void PomodoroModel::resume()
{
    if (m_status != Status::paused)
        return;
    clearChoice();
    // The old end is out of date after a pause. With 600 seconds left, the new end is 600 seconds
    // from now, however long the pause was. A phase queued by finishPhase starts here too, with
    // its full length left.
    m_endMs = m_clock.bootTimeMs() + static_cast<qint64>(m_remaining * 1000.0);
    setStatus(Status::running);
    startTimer();
    emit stateChanged();
}

void PomodoroModel::stop()
{
    stopTimer();
    clearChoice();
    setStatus(Status::idle);
    // Loads the selected mode at full length, ready for the next start.
    m_phase = isBreak(m_mode) ? Phase::shortBreak : Phase::focus;
    m_total = minutes(m_mode) * 60.0;
    m_remaining = m_total;
    m_endMs.reset();
    emit remainingChanged();
    emit stateChanged();
}

void PomodoroModel::finishPhase()
{
    // A work block that never ran is skipped like a stop: nothing recorded, nothing posted.
    if (m_status == Status::idle || (m_awaitingChoice && m_phase == Phase::focus)) {
        stop();
        return;
    }

    // Read before the end time goes: a skip lands between two ticks, so the time left is
    // taken from the clock, not from the last tick.
    double left = m_remaining;
    if (m_status == Status::running && m_endMs)
        left = static_cast<double>(*m_endMs - m_clock.bootTimeMs()) / 1000.0;
    // Skipping a 1500-second block with 600 left gives 900 seconds, recorded as 15 minutes. If the
    // end passed unnoticed during sleep, left is negative and the clamp limits the result to the
    // full block.
    const double focusedSeconds = std::clamp(m_total - left, 0.0, m_total);

    stopTimer();
    if (m_settings.playSounds())
        m_sound.play(Sound::sessionEnded);
    m_endMs.reset();

    // One-off timers go straight back to idle: no history entry, no session and no choice to
    // answer.
    if (m_mode == Mode::quickTimer || m_mode == Mode::custom) {
        setStatus(Status::idle);
        m_phase = Phase::focus;
        m_total = minutes(m_mode) * 60.0;
        m_remaining = m_total;
    } else {
        if (m_phase == Phase::focus) {
            // The time really spent in the block counts (pauses excluded): a block skipped early
            // is a finished block of fewer minutes.
            m_history.recordFocusBlock(std::lround(focusedSeconds / 60.0));
            // Must run before the append, so that the count below holds only today's blocks and
            // saveSessions does not store older ones under today's key.
            refreshDay();
            m_sessionsToday.append(m_clock.now());
            saveSessions();
            emit sessionsChanged();
            const int n = static_cast<int>(m_sessionsToday.size());
            // The fourth, eighth and every further fourth block of the day is followed by a long
            // break. Both kinds of break share the phase shortBreak; only the mode tells them
            // apart.
            const Mode next = n % 4 == 0 ? Mode::longBreak : Mode::shortBreak;
            m_phase = Phase::shortBreak;
            m_total = minutes(next) * 60.0;
            m_mode = next; // not idle: only the mode changes
            m_awaitingChoice = true;
            m_choiceShownAtMs = m_clock.monotonicMs();
            m_notifier.workFinished(n, title(next), minutes(next));
        } else {
            m_phase = Phase::focus;
            m_total = m_settings.focusMinutes() * 60.0;
            m_mode = Mode::work;
            m_awaitingChoice = true;
            m_choiceShownAtMs = m_clock.monotonicMs();
            m_notifier.breakFinished(m_settings.focusMinutes());
        }
        m_remaining = m_total;
        // The queued phase waits as a paused one with all its time left, which is why resume can
        // start it without knowing about the choice.
        setStatus(Status::paused);
        DebugLog::write([&] {
            return QStringLiteral("pomodoro: %1, queued %2 %3s, today=%4")
                .arg(m_phase == Phase::shortBreak ? QStringLiteral("work block done") : QStringLiteral("break over"),
                    rawValue(m_mode))
                .arg(static_cast<qint64>(m_total))
                .arg(m_sessionsToday.size());
        });
    }
    emit remainingChanged();
    emit stateChanged();
    // Emitted last, when the queued or reset state is complete. The early return through stop does
    // not emit it.
    emit phaseEnded();
}

bool PomodoroModel::acceptChoice(const char *operation) const
{
    // An answer counts only when more than kChoiceGuardMs have passed since the choice appeared.
    // Callers must ask before clearChoice, which resets both values read here.
    if (m_awaitingChoice && m_choiceShownAtMs && m_clock.monotonicMs() - *m_choiceShownAtMs > kChoiceGuardMs)
        return true;
    DebugLog::write([&] { return QStringLiteral("pomodoro: %1 ignored").arg(QLatin1String(operation)); });
    return false;
}

void PomodoroModel::startQueuedPhase()
{
    if (!acceptChoice("startQueuedPhase"))
        return;
    clearChoice();
    if (m_status == Status::paused) {
        resume();
    } else if (m_status == Status::idle) {
        setMode(m_mode);
        start(minutes(m_mode), isBreak(m_mode) ? Phase::shortBreak : Phase::focus);
    }
}

void PomodoroModel::continueWorking()
{
    if (!acceptChoice("continueWorking"))
        return;
    clearChoice();
    // Replaces the queued break with a new work block. The mode is set here because start changes
    // only the phase, and finishPhase and stop go by the mode.
    m_mode = Mode::work;
    start(m_settings.focusMinutes(), Phase::focus);
}

void PomodoroModel::clearChoice()
{
    // Makes repeated calls harmless. The flag is dropped before the notification is withdrawn, so
    // a dismissal signalled during the withdrawal would end here.
    if (!m_awaitingChoice)
        return;
    m_awaitingChoice = false;
    m_choiceShownAtMs.reset();
    m_notifier.withdrawChoice();
    emit stateChanged();
}

void PomodoroModel::toggleFromMenu()
{
    switch (m_status) {
    case Status::idle:
        // Counted as a work block whatever mode the focus tool last used.
        setMode(Mode::work);
        start(m_settings.focusMinutes(), Phase::focus);
        break;
    case Status::running:
        pause();
        break;
    case Status::paused:
        // This also starts a phase queued behind a pending choice, without the delay that
        // acceptChoice demands of the notification's answers.
        resume();
        break;
    }
    DebugLog::write([&] {
        return QStringLiteral("pomodoro: from the menu, now %1")
            .arg(m_status == Status::running     ? u"running"
                    : m_status == Status::paused ? u"paused"
                                                 : u"idle");
    });
}

void PomodoroModel::refreshDay()
{
    const QDate today = m_clock.now().toLocalTime().date();
    const auto before = m_sessionsToday.size();
    // Compares local dates, so a change of time zone can also drop a block. The signals go out
    // only if something was removed.
    m_sessionsToday.removeIf([&](const QDateTime &d) { return d.toLocalTime().date() != today; });
    if (m_sessionsToday.size() != before) {
        emit sessionsChanged();
        emit stateChanged();
    }
}

void PomodoroModel::followSleep(LoginSession &session)
{
    connect(&session, &LoginSession::resumed, this, [this] {
        refreshDay();
        // Sets the wait anew from the current time, since the one started before sleep no longer
        // matches the distance to midnight.
        scheduleDayCheck();
    });
}

void PomodoroModel::scheduleDayCheck()
{
    const QDateTime now = m_clock.now().toLocalTime();
    const QDateTime midnight = now.date().addDays(1).startOfDay();
    // At 23:55 the wait is 300050 ms, landing just after midnight when refreshDay sees the new
    // date; at noon it is capped at ten minutes.
    const qint64 ms = std::clamp<qint64>(now.msecsTo(midnight) + 50, 1000, kDayCheckMaxMs);
    m_dayTimer->start(ms);
}

void PomodoroModel::loadSessions()
{
    const QDateTime now = m_clock.now();
    const QDate today = now.toLocalTime().date();
    const QString key = sessionsKey(today);
    const QJsonValue log = m_defaults.value(key + QStringLiteral(".log"));
    bool fromLog = false;
    if (log.isArray()) {
        const QJsonArray array = log.toArray();
        // A single entry that is not a number rejects the whole log in favour of the plain count.
        // An empty array passes and means no sessions, whatever the count says.
        fromLog = std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isDouble(); });
        if (fromLog) {
            // Entries are seconds with a fraction; rounding after the multiplication restores the
            // exact millisecond that saveSessions divided.
            for (const QJsonValue &v : array)
                m_sessionsToday.append(
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(v.toDouble() * 1000.0))));
        }
    }
    if (!fromLog) {
        const qint64 n = m_defaults.intValue(key, 0);
        const QDateTime dayStart = today.startOfDay();
        // Only the number of blocks is known here, so times are made up half an hour apart: a
        // count of 3 gives 00:30, 01:00 and 01:30. On a 24-hour day the filter below drops
        // anything past the 47th.
        for (qint64 i = 1; i <= n; ++i)
            m_sessionsToday.append(dayStart.addSecs(i * 1800));
    }
    m_sessionsToday.removeIf([&](const QDateTime &d) { return d.toLocalTime().date() != today; });
}

void PomodoroModel::saveSessions()
{
    const QString key = sessionsKey(m_clock.now().toLocalTime().date());
    QJsonArray array;
    for (const QDateTime &d : std::as_const(m_sessionsToday))
        array.append(static_cast<double>(d.toMSecsSinceEpoch()) / 1000.0);
    // Both forms are written together, because loadSessions falls back on the count when it cannot
    // use the log.
    m_defaults.setValue(key + QStringLiteral(".log"), array);
    m_defaults.setValue(key, static_cast<qint64>(m_sessionsToday.size()));
}
