/*
 * Holds the values of one timer and announces a change only when a setter brings a different
 * value; progress and text are worked out from them on request.
 */
#include "focus/quick_timer_model.h"

#include <algorithm>
#include <cmath>

double QuickTimerModel::progress() const
{
    // Without a length there is nothing to divide by, so progress stays 0.
    if (m_total <= 0)
        return 0;
    return std::clamp(1.0 - m_remaining / m_total, 0.0, 1.0);
}

void QuickTimerModel::setStatus(Status status)
{
    if (std::exchange(m_status, status) != status)
        emit changed();
}

void QuickTimerModel::setRemaining(double seconds)
{
    if (std::exchange(m_remaining, seconds) != seconds)
        emit changed();
}

void QuickTimerModel::setTotal(double seconds)
{
    if (std::exchange(m_total, seconds) != seconds)
        emit changed();
}

void QuickTimerModel::setLabel(const QString &label)
{
    if (std::exchange(m_label, label) != label)
        emit changed();
}

QString QuickTimerModel::format(double seconds)
{
    // 59.2 rounds up to 60 and gives "01:00"; 3600 gives "1:00:00"; a negative value gives
    // "00:00".
    const qint64 s = std::max<qint64>(0, static_cast<qint64>(std::ceil(seconds)));
    if (s < 3600)
        return QString::asprintf("%02lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}
