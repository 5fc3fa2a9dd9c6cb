/*
 * Holds the list of open to-dos and keeps it in step with the calendar backend, or with a preset
 * day that replaces the backend entirely. Backend changes lead to refreshIfAuthorized, which
 * fetches, sorts and publishes the list. Completing a to-do shows the tick first and settles it
 * when the save answers, while adding one waits for the next fetch to show it. Status and list go
 * through setStatus and publish after construction, so views hear only of real changes.
 */
#include "today/reminders_service.h"

#include "platform/calendar/calendar_backend.h"
#include "platform/clock/clock.h"
#include "today/access_request.h"
#include "today/calendar_sources.h"
#include "today/preset_calendar.h"

#include <algorithm>

namespace {
const QString kPrivacyAnchor = QStringLiteral("Privacy_Reminders");
// A source that never answers must not stop refreshes for good.
constexpr qint64 kFetchPatienceMs = 60000;
} // namespace

RemindersService::RemindersService(
    CalendarBackend &backend, Clock &clock, const PresetCalendar *preset, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_clock(clock)
    , m_preset(preset)
{
    // A preset is complete from the start and connects to no backend signal, so nothing replaces
    // its list.
    if (m_preset) {
        m_status = CalendarAccess::fullAccess;
        m_reminders = m_preset->reminders();
        return;
    }
    m_status = backend.reminderAccess();
    connect(&backend, &CalendarBackend::changed, this, &RemindersService::refreshIfAuthorized);
    connect(&backend, &CalendarBackend::accessChanged, this, &RemindersService::refreshIfAuthorized);
}

QList<CalendarReminder> RemindersService::ordered(QList<CalendarReminder> list)
{
    // To-dos with a due date come first, earliest on top, then the undated ones by title. Titles
    // are normalized so that an accented letter compares equal whether stored as one code point or
    // two.
    std::stable_sort(list.begin(), list.end(), [](const CalendarReminder &a, const CalendarReminder &b) {
        if (a.due && b.due)
            return *a.due < *b.due;
        if (a.due || b.due)
            return bool(a.due);
        // Code-point order, no locale: capitals before lower case; a missing title is "".
        return a.title.value_or(QString()).normalized(QString::NormalizationForm_C)
            < b.title.value_or(QString()).normalized(QString::NormalizationForm_C);
    });
    // Cut only after sorting, so the entries dropped are the last in order.
    if (list.size() > kLimit)
        list.resize(kLimit);
    return list;
}

void RemindersService::setStatus(CalendarAccess status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

void RemindersService::publish(QList<CalendarReminder> list)
{
    if (list == m_reminders)
        return;
    m_reminders = std::move(list);
    Q_EMIT remindersChanged();
}

void RemindersService::clearError()
{
    if (m_lastError.isEmpty())
        return;
    m_lastError.clear();
    Q_EMIT errorChanged();
}

void RemindersService::refreshIfAuthorized()
{
    if (m_preset)
        return;
    setStatus(m_backend.reminderAccess());
    if (m_status != CalendarAccess::fullAccess)
        return;
    // Changes during a running fetch are folded into one more fetch afterwards: three changes
    // cause one, not three. After 60 s without an answer a new fetch starts anyway.
    if (m_fetching && m_clock.monotonicMs() - m_fetchStartedMs < kFetchPatienceMs) {
        m_refetch = true;
        return;
    }
    m_fetching = true;
    m_fetchStartedMs = m_clock.monotonicMs();
    // Numbers this fetch, so a late answer to one that was given up is ignored and cannot end or
    // overwrite its successor.
    const quint64 generation = ++m_fetchGeneration;
    m_backend.fetchReminders(this, [this, generation](QList<CalendarReminder> fetched) {
        if (generation != m_fetchGeneration)
            return;
        m_fetching = false;
        // Access may have been withdrawn while the fetch was running.
        if (m_backend.reminderAccess() == CalendarAccess::fullAccess) {
            // A to-do whose completion is still being saved keeps its ticked state.
            QList<CalendarReminder> list = ordered(std::move(fetched));
            for (auto &r : list)
                for (const auto &old : std::as_const(m_reminders))
                    if (old.identifier == r.identifier && old.completed)
                        r.completed = true;
            publish(std::move(list));
        }
        if (m_refetch) {
            // Reset before the call, or every answer would start another fetch.
            m_refetch = false;
            refreshIfAuthorized();
        }
    });
}

void RemindersService::complete(const CalendarReminder &reminder)
{
    // Copied because the argument may refer into m_reminders, which publish replaces.
    const QString id = reminder.identifier;
    if (m_preset) {
        QList<CalendarReminder> list = m_reminders;
        list.removeIf([&](const CalendarReminder &r) { return r.identifier == id; });
        publish(std::move(list));
        return;
    }
    QList<CalendarReminder> marked = m_reminders;
    for (auto &r : marked)
        if (r.identifier == id)
            r.completed = true;
    publish(std::move(marked));
    m_backend.completeReminder(id, this, [this, id](Result<void> saved) {
        // Starts from the list as it is now, since a refresh may have replaced it during the save.
        QList<CalendarReminder> list = m_reminders;
        if (saved.ok()) {
            list.removeIf([&](const CalendarReminder &r) { return r.identifier == id; });
        } else {
            qWarning().noquote() << QStringLiteral("Reminder save failed: ") + saved.error();
            for (auto &r : list)
                if (r.identifier == id)
                    r.completed = false;
            m_lastError = QStringLiteral("Couldn't complete the reminder");
            Q_EMIT errorChanged();
        }
        publish(std::move(list));
    });
}

void RemindersService::add(const QString &title)
{
    if (m_preset) {
        QList<CalendarReminder> list = m_reminders;
        // Added directly with a fresh id, as no fetch will bring it in.
        list.append({m_preset->newReminderId(), title, std::nullopt, false, false});
        publish(std::move(list));
        return;
    }
    m_backend.addReminder(title, this, [this](Result<void> saved) {
        if (!saved.ok())
            qWarning().noquote() << QStringLiteral("Reminder add failed: ") + saved.error();
        // Runs after a failure too, so the list shows what the source really holds.
        refreshIfAuthorized();
    });
}

void RemindersService::requestAccess()
{
    // The leading colons pick the free function; without them the name would find this method.
    if (::requestAccess({m_status, m_accessPrompt, [this] { return m_backend.reminderAccess(); },
            [this](CalendarAccess status) { setStatus(status); }, kPrivacyAnchor, QStringLiteral("reminders")}))
        refreshIfAuthorized();
}
