#pragma once

#include "insights/mileage.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"
#include "platform/pointer/screen_sizes.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>

#include <memory>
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
    // A longer file is not read but kept aside, as is one that cannot be read: 90 days take a
    // few kilobytes.
    static constexpr StoreFile::Options kFile {
        .maxBytes = 1024 * 1024, .asideWhen = StoreFile::AsideWhen::atLoad, .unreadable = StoreFile::Unreadable::aside};

    struct Options
    {
        Clock &clock;
        ScreenSizes &screens;
    };
    // Kept in file; quit: the quit that waits for its saves and starts the one its timer holds
    // back.
    CursorMileage(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent = nullptr);
    // Writes what is not saved yet first, what the timer holds back included.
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

    [[nodiscard]] static QString key(const QDate &date);
    [[nodiscard]] const QMap<QString, double> &days() const { return m_days; }

    // The file's form: day key -> metres.
    [[nodiscard]] static QByteArray encode(const QMap<QString, double> &days);
    [[nodiscard]] static std::optional<QMap<QString, double>> decode(const QByteArray &bytes, QString *error = nullptr);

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
    std::shared_ptr<StoreFile> m_file;
    double m_metersToday = 0;
    QString m_dayKey;
    std::optional<QPointF> m_last;
    QMap<QString, double> m_days;
    QMap<QString, double> m_saved; // as last read or written: what this copy measured is added to it
    QList<ScreenSize> m_screenList;
    QHash<QString, double> m_metersPerPoint;
    ClockTimer *m_saveTimer = nullptr;
    SaveQueue m_saves;
};
