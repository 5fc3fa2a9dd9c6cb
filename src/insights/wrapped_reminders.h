#pragma once

#include "insights/wrapped_summary.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class Clock;
class ClockTimer;
class DefaultsStore;
class UserNotifier;

// Once a week (Monday) and once a month (the 1st), from 09:00 on, tells the user that last
// week's or last month's recap is ready. A flag per week and month in the preferences keeps each
// announcement to one; a tap on it is routed to the recap window by the focus timer's notifier.
class WrappedReminders final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 1800 * 1000;
    static constexpr int kFirstHour = 9;

    struct Services
    {
        Clock &clock;
        DefaultsStore &flags;
        UserNotifier &notifier;
        std::function<bool()> enabled;
        std::function<WrappedSummary::Sources()> sources;
    };

    explicit WrappedReminders(Services services, QObject *parent = nullptr);

    // Checks now and every 30 minutes after.
    void start();
    void check(const QDateTime &now);

    [[nodiscard]] static QString monthKey(const QDate &date);
    [[nodiscard]] static QString weekKey(const QDateTime &monday);
    [[nodiscard]] static QString identifier(WrappedPeriod period);

private:
    void announce(WrappedPeriod period, const QString &flag);

    Services m_services;
    ClockTimer *m_timer = nullptr;
    // Flags whose notification is on its way: set once the desktop has taken it.
    QHash<QString, QString> m_pendingFlagById;
};
