#include "today/calendar_service.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "platform/calendar/calendar_backend.h"
#include "platform/clock/clock.h"
#include "today/access_request.h"
#include "today/calendar_sources.h"
#include "today/preset_calendar.h"

#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

constexpr qint64 kRefreshMs = 30000;
// A planned refresh comes at least this often, so a wake from sleep (which monotonic timers do
// not count) or a change of time zone is noticed soon.
constexpr qint64 kPlanMaxMs = 10 * 60 * 1000;
// The next-meeting window: from 600 s before a start to 120 s after it.
constexpr qint64 kMeetingAheadSecs = 600;
constexpr qint64 kMeetingBehindSecs = 120;
constexpr int kAnnouncedLimit = 200;
constexpr qint64 kFetchPatienceMs = 60000;
const QString kPrivacyAnchor = QStringLiteral("Privacy_Calendars");

double secondsBetween(const QDateTime &from, const QDateTime &to)
{
    return double(from.msecsTo(to)) / 1000.0;
}

} // namespace

CalendarService::CalendarService(CalendarBackend &backend, Clock &clock, AppSettings &settings,
    LiveActivityCenter &activities, const PresetCalendar *preset, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_clock(clock)
    , m_settings(settings)
    , m_activities(activities)
    , m_preset(preset)
{
    m_meetingTimer = clock.createTimer(this);
    m_meetingTimer->setSingleShot(true);
    connect(m_meetingTimer, &ClockTimer::timeout, this, &CalendarService::refreshIfAuthorized);
    m_headsUpTimer = clock.createTimer(this);
    m_headsUpTimer->setSingleShot(true);
    connect(m_headsUpTimer, &ClockTimer::timeout, this, &CalendarService::refreshIfAuthorized);

    if (m_preset) {
        m_status = CalendarAccess::fullAccess;
        m_events = m_preset->events();
        return;
    }
    m_status = backend.eventAccess();
    connect(&backend, &CalendarBackend::changed, this, &CalendarService::refreshIfAuthorized);
    connect(&backend, &CalendarBackend::accessChanged, this, &CalendarService::refreshIfAuthorized);
}

CalendarService::~CalendarService() = default;

QString CalendarService::headsUpKey(const CalendarEvent &event)
{
    const double secs = double(event.start.toMSecsSinceEpoch()) / 1000.0;
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, secs);
    QString text = QString::fromLatin1(buf, ec == std::errc() ? int(end - buf) : 0);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return event.identifier + QLatin1Char('|') + text;
}

void CalendarService::start()
{
    m_started = true;
    refreshIfAuthorized();
}

void CalendarService::planRefresh()
{
    if (!m_started)
        return;
    // A source that does not announce its changes is asked every 30 s.
    if (m_preset || !m_backend.reportsChanges()) {
        m_meetingTimer->start(kRefreshMs);
        return;
    }
    // Otherwise the list changes by itself only with the clock: when a timed event ends, enters
    // or leaves the next-meeting window, and when the day ends. The refresh comes just then.
    const QDateTime now = m_clock.now();
    qint64 due = now.msecsTo(now.date().addDays(1).startOfDay());
    for (const auto &e : std::as_const(m_events)) {
        if (e.isAllDay)
            continue;
        for (const QDateTime &at : {e.end, e.start.addSecs(-kMeetingAheadSecs), e.start.addSecs(kMeetingBehindSecs)}) {
            const qint64 ms = now.msecsTo(at);
            if (ms >= 0)
                due = std::min(due, ms);
        }
    }
    // Just past the instant: the window's far edge is inclusive.
    m_meetingTimer->start(std::clamp<qint64>(due + 1, 1, kPlanMaxMs));
}

void CalendarService::setStatus(CalendarAccess status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void CalendarService::refreshIfAuthorized()
{
    if (m_preset) {
        updateNextMeeting(m_clock.now());
        planRefresh();
        return;
    }
    setStatus(m_backend.eventAccess());
    planRefresh(); // for now; again when the answer lands
    if (m_status != CalendarAccess::fullAccess) {
        m_headsUpTimer->stop();
        setMeetingActivity(std::nullopt);
        return;
    }
    // A source that never answers must not stop refreshes for good: after a minute a new
    // fetch starts and the late answer is dropped.
    if (m_fetching && m_clock.monotonicMs() - m_fetchStartedMs < kFetchPatienceMs) {
        m_refetch = true; // one more fetch once the running one lands
        return;
    }
    m_fetching = true;
    m_fetchStartedMs = m_clock.monotonicMs();
    const quint64 generation = ++m_fetchGeneration;
    m_backend.fetchEvents(m_clock.now().date(), this, [this, generation](QList<CalendarEvent> fetched) {
        if (generation != m_fetchGeneration)
            return;
        m_fetching = false;
        if (m_backend.eventAccess() == CalendarAccess::fullAccess)
            apply(std::move(fetched));
        planRefresh();
        if (m_refetch) {
            m_refetch = false;
            refreshIfAuthorized();
        }
    });
}

void CalendarService::apply(QList<CalendarEvent> fetched)
{
    // Planning uses the time the answer landed, not the time it was asked for.
    const QDateTime now = m_clock.now();
    fetched.removeIf([&](const CalendarEvent &e) { return !e.isAllDay && !(e.end > now); });
    std::stable_sort(fetched.begin(), fetched.end(), [](const CalendarEvent &a, const CalendarEvent &b) {
        if (a.isAllDay != b.isAllDay)
            return a.isAllDay;
        return a.start < b.start;
    });
    // Any change of what a row shows republishes, not only a change of identifiers.
    if (fetched != m_events) {
        m_events = std::move(fetched);
        Q_EMIT eventsChanged();
    }
    updateNextMeeting(now);
}

void CalendarService::setMeetingActivity(const std::optional<CalendarEvent> &event)
{
    if (event)
        m_activities.setEntry(LiveActivityCenter::Source::meeting,
            LiveActivity(Activity::Meeting {event->title.value_or(QStringLiteral("Event")), event->start}));
    else
        m_activities.setEntry(LiveActivityCenter::Source::meeting, std::nullopt);
    m_activities.recompute();
}

void CalendarService::updateNextMeeting(const QDateTime &now)
{
    std::optional<CalendarEvent> found;
    for (const auto &e : std::as_const(m_events)) {
        if (e.isAllDay)
            continue;
        const double d = secondsBetween(now, e.start);
        if (d >= -120.0 && d <= 600.0) {
            found = e;
            break;
        }
    }
    if (found != m_nextMeeting) {
        m_nextMeeting = found;
        Q_EMIT nextMeetingChanged();
    }
    setMeetingActivity(found);
    scheduleHeadsUp(now);
}

void CalendarService::scheduleHeadsUp(const QDateTime &now)
{
    m_headsUpTimer->stop();
    if (!m_settings.meetingHeadsUp())
        return;
    const double lead = double(m_settings.meetingHeadsUpMinutes()) * 60.0;
    // A one-minute lead announces in (30 s, 60 s]; longer leads keep the 60 s floor.
    const double floor = std::min(60.0, lead / 2.0);

    const CalendarEvent *later = nullptr;
    for (const auto &e : std::as_const(m_events)) {
        if (e.isAllDay || e.declined)
            continue;
        const double d = secondsBetween(now, e.start);
        if (d <= 0 || m_announced.contains(headsUpKey(e)))
            continue;
        if (d > floor && d <= lead) {
            announce(e);
            return;
        }
        if (d > lead && (!later || e.start < later->start))
            later = &e;
    }
    if (later) {
        const qint64 due = now.msecsTo(later->start) - qint64(lead * 1000.0);
        m_headsUpTimer->start(std::max<qint64>(0, due));
    }
}

void CalendarService::announce(const CalendarEvent &event)
{
    const QString key = headsUpKey(event);
    m_announced.insert(key);
    if (m_announced.size() > kAnnouncedLimit) {
        // Keep the key just announced, or the next refresh would announce it again.
        m_announced.clear();
        m_announced.insert(key);
    }
    m_headsUpEventId = event.identifier;
    m_headsUpStart = event.start;
    Q_EMIT headsUpChanged();
    DebugLog::write([&] {
        const QString when = event.start.isValid()
            ? event.start.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000")
            : QStringLiteral("?");
        return QStringLiteral("calendar: heads-up for ") + event.title.value_or(QStringLiteral("event"))
            + QStringLiteral(" starting ") + when;
    });
    Q_EMIT meetingHeadsUp(event.identifier);
}

void CalendarService::requestAccess()
{
    // No source yet: the desktop's calendar server may have come up since; else ask for a folder.
    if (::requestAccess({m_status, m_accessPrompt, [this] { return m_backend.eventAccess(); },
            [this](CalendarAccess status) { setStatus(status); }, kPrivacyAnchor, QStringLiteral("calendar")}))
        refreshIfAuthorized();
}
