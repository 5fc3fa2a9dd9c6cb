#pragma once

#include "insights/mileage.h"
#include "platform/files/save_queue.h"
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
// "cursor-mileage.json" (day key -> metres) for 90 days. Main thread only; its saves are written
// off it.
class CursorMileage final : public Mileage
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

    CursorMileage(Clock &clock, ScreenSizes &screens, QString filePath, QObject *parent = nullptr);
    ~CursorMileage() override;

    // $XDG_DATA_HOME/Velmora/cursor-mileage.json
    [[nodiscard]] static QString defaultPath();

    void record(QPointF devicePixels) override;
    void recordTravel(QPointF devicePixels, double pathDevicePixels) override;
    [[nodiscard]] double metersToday() const override;
    [[nodiscard]] std::vector<std::pair<QDate, double>> recentDays(int n) const override;
    [[nodiscard]] std::vector<std::pair<QDate, double>> meters(
        const QDateTime &from, const QDateTime &to) const override;
    void saveNow() override;
    void flush() override;
    // A save is on its way to the disk (tests).
    [[nodiscard]] bool isSaving() const { return !m_saves.isIdle(); }

    [[nodiscard]] static QString key(const QDate &date);
    [[nodiscard]] const QMap<QString, double> &days() const { return m_days; }

private:
    void load();
    void save();
    [[nodiscard]] SaveQueue::Job saveJob();
    void rolloverIfNeeded();
    [[nodiscard]] const ScreenSize *screenAt(QPointF p);
    [[nodiscard]] double metersPerPoint(const ScreenSize &screen);
    // Adds a way of so many device pixels on the screen at p; a single jump (oneJump) that
    // long is no movement.
    void add(QPointF p, double devicePixels, bool oneJump);

    Clock &m_clock;
    ScreenSizes &m_screens;
    QString m_path;
    double m_metersToday = 0;
    QString m_dayKey;
    std::optional<QPointF> m_last;
    QMap<QString, double> m_days;
    QMap<QString, double> m_saved; // as last read or written: what this copy measured is added to it
    SharedSave m_shared {m_path, kMaxFileBytes}; // the saves' own, on their worker
    QList<ScreenSize> m_screenList;
    QHash<QString, double> m_metersPerPoint;
    ClockTimer *m_saveTimer = nullptr;
    SaveQueue m_saves {QStringLiteral("com.halvardon.velmora.mileage"), [this] { return saveJob(); }};
};
