#pragma once

#include "platform/files/shared_save.h"

#include "platform/pointer/screen_sizes.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class Clock;
class ClockTimer;

// How far the pointer travels each local day, in metres on the displays' glass. Kept in
// "cursor-mileage.json" (day key -> metres) for 90 days. Main thread only.
class CursorMileage final : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMaxSensiblePointJump = 4000;
    static constexpr double kJitter = 0.5;
    static constexpr double kFallbackMetersPerPoint = 0.00025;
    static constexpr int kSaveDelayMs = 20'000;
    static constexpr int kKeepDays = 90;
    // A longer file is not read but kept aside: 90 days take a few kilobytes.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    static constexpr double kDemoToday = 412;

    // samples: the demo's figures; nothing is read or saved.
    CursorMileage(
        Clock &clock, ScreenSizes &screens, QString filePath, bool samples = false, QObject *parent = nullptr);
    ~CursorMileage() override;

    // $XDG_DATA_HOME/Velmora/cursor-mileage.json
    [[nodiscard]] static QString defaultPath();

    // One pointer position in root-window device pixels: the straight line from the last counts.
    void record(QPointF devicePixels);
    // The pointer is at devicePixels after a way of pathDevicePixels (every back-and-forth in
    // it) since the last position; measured on the screen it is on now.
    void recordTravel(QPointF devicePixels, double pathDevicePixels);
    // Metres today (0 when nothing moved yet today, also just after midnight).
    [[nodiscard]] double metersToday() const;
    // The last n days, today first.
    [[nodiscard]] std::vector<std::pair<QDate, double>> recentDays(int n) const;
    // One entry per local day from..to, oldest first.
    [[nodiscard]] std::vector<std::pair<QDate, double>> meters(const QDateTime &from, const QDateTime &to) const;
    // Writes pending figures now (quit, before sleep).
    void flush();

    // "1.2 km" from 1000 m, else whole metres and " m".
    [[nodiscard]] static QString format(double meters);
    [[nodiscard]] static QString key(const QDate &date);
    [[nodiscard]] const QMap<QString, double> &days() const { return m_days; }

signals:
    void changed();

private:
    void load();
    void save();
    void rolloverIfNeeded();
    [[nodiscard]] const ScreenSize *screenAt(QPointF p);
    [[nodiscard]] double metersPerPoint(const ScreenSize &screen);
    // Adds a way of so many device pixels on the screen at p; a single jump (oneJump) that
    // long is no movement.
    void add(QPointF p, double devicePixels, bool oneJump);

    Clock &m_clock;
    ScreenSizes &m_screens;
    QString m_path;
    bool m_demo = false;
    double m_metersToday = 0;
    QString m_dayKey;
    std::optional<QPointF> m_last;
    QMap<QString, double> m_days;
    QMap<QString, double> m_saved; // as last read or written: what this copy measured is added to it
    SharedSave m_shared {m_path, kMaxFileBytes};
    QList<ScreenSize> m_screenList;
    QHash<QString, double> m_metersPerPoint;
    ClockTimer *m_saveTimer = nullptr;
};
