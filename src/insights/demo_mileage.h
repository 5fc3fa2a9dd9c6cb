#pragma once

#include "insights/mileage.h"

class Clock;

// A demo's distances: 412 m today, and a week's steady pattern on the days of a recap. The
// pointer is not measured; nothing is read or saved.
class DemoMileage final : public Mileage
{
    Q_OBJECT
public:
    static constexpr double kToday = 412;

    explicit DemoMileage(Clock &clock, QObject *parent = nullptr);

    void record(QPointF devicePixels) override { Q_UNUSED(devicePixels); }
    void recordTravel(QPointF devicePixels, double pathDevicePixels) override;
    [[nodiscard]] double metersToday() const override { return kToday; }
    // Today's figure, and nothing on the days before.
    [[nodiscard]] std::vector<std::pair<QDate, double>> recentDays(int n) const override;
    [[nodiscard]] std::vector<std::pair<QDate, double>> meters(
        const QDateTime &from, const QDateTime &to) const override;
    void saveNow() override { }
    void flush() override { }

private:
    Clock &m_clock;
};
