/*
 * Serves invented distances that follow from the date alone, so repeated queries for a past day
 * agree; the clock only tells which day is today.
 */
#include "insights/demo_mileage.h"

#include "platform/clock/clock.h"

namespace {
constexpr double kBase = 300;
constexpr double kStep = 90;
} // namespace

DemoMileage::DemoMileage(Clock &clock, QObject *parent)
    : Mileage(parent)
    , m_clock(clock)
{ }

void DemoMileage::recordTravel(QPointF devicePixels, double pathDevicePixels)
{
    Q_UNUSED(devicePixels);
    Q_UNUSED(pathDevicePixels);
}

std::vector<std::pair<QDate, double>> DemoMileage::recentDays(int n) const
{
    std::vector<std::pair<QDate, double>> out;
    const QDate today = m_clock.now().date();
    for (int i = 0; i < n; ++i)
        out.emplace_back(today.addDays(-i), i == 0 ? kToday : 0);
    return out;
}

std::vector<std::pair<QDate, double>> DemoMileage::meters(const QDateTime &from, const QDateTime &to) const
{
    std::vector<std::pair<QDate, double>> out;
    const QDate today = m_clock.now().date();
    const QDate last = to.date();
    for (QDate d = from.date(); d.isValid() && d <= last; d = d.addDays(1)) {
        // Numbers the days so the figure climbs in steps over seven days: day 20000 leaves 1 after
        // dividing by 7, which gives 300 + 90 = 390 m.
        const qint64 n = d.startOfDay().toSecsSinceEpoch() / 86400;
        out.emplace_back(d, d == today ? kToday : kBase + static_cast<double>(n % 7) * kStep);
    }
    return out;
}
