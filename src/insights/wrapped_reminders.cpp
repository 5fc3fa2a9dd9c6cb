#include "insights/wrapped_reminders.h"

#include "core/debug_log.h"
#include "core/wrapped_history.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/notifier/user_notifier.h"

WrappedReminders::WrappedReminders(Services services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    connect(&m_services.notifier, &UserNotifier::accepted, this, [this](const QString &identifier, uint) {
        const QString flag = m_pendingFlagById.take(identifier);
        if (!flag.isEmpty())
            m_services.flags.setValue(flag, true);
    });
    connect(&m_services.notifier, &UserNotifier::postFailed, this,
        [this](const QString &identifier, const QString &message) {
            // Not marked: the next check tries again.
            if (m_pendingFlagById.remove(identifier) > 0)
                DebugLog::write([&] { return QStringLiteral("wrapped: notification failed ") + message; });
        });
}

QString WrappedReminders::monthKey(const QDate &date)
{
    return QStringLiteral("wrapped.month.%1-%2").arg(date.year()).arg(date.month());
}

QString WrappedReminders::weekKey(const QDateTime &monday)
{
    return QStringLiteral("wrapped.week.") + WrappedHistory::key(monday);
}

QString WrappedReminders::identifier(WrappedPeriod period)
{
    return QStringLiteral("wrapped.") + WrappedPeriods::rawValue(period);
}

void WrappedReminders::start()
{
    if (m_timer)
        return;
    check(m_services.clock.now());
    m_timer = m_services.clock.createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &ClockTimer::timeout, this, [this] { check(m_services.clock.now()); });
    m_timer->start(kCheckIntervalMs);
}

void WrappedReminders::check(const QDateTime &now)
{
    if (m_services.enabled && !m_services.enabled())
        return;
    if (now.time().hour() < kFirstHour)
        return;
    const QDate day = now.date();
    // On a Monday the 1st the month is announced first.
    if (day.day() == 1 && !m_services.flags.boolValue(monthKey(day), false))
        announce(WrappedPeriod::lastMonth, monthKey(day));
    if (day.dayOfWeek() == Qt::Monday && !m_services.flags.boolValue(weekKey(now), false))
        announce(WrappedPeriod::lastWeek, weekKey(now));
}

void WrappedReminders::announce(WrappedPeriod period, const QString &flag)
{
    const QString id = identifier(period);
    if (m_pendingFlagById.contains(id))
        return;
    const WrappedSummary summary = WrappedSummary::make(period, m_services.clock.now(), m_services.sources());
    if (summary.isEmpty()) {
        // Nothing to show now means nothing to announce later either.
        m_services.flags.setValue(flag, true);
        return;
    }
    UserNotificationRequest request;
    request.identifier = id;
    request.title = WrappedPeriods::isMonth(period) ? summary.title() + QStringLiteral(" is wrapped")
                                                    : QStringLiteral("Your week is wrapped");
    request.body = summary.highlight() + QStringLiteral(". Click to see your recap.");
    request.userInfo.insert(QStringLiteral("wrapped"), WrappedPeriods::rawValue(period));
    m_pendingFlagById.insert(id, flag);
    m_services.notifier.post(request);
    DebugLog::write([&] { return QStringLiteral("wrapped: announced ") + WrappedPeriods::rawValue(period); });
}
