#pragma once

#include "insights/screen_time.h"
#include "platform/activity/front_app_source.h"
#include "platform/files/quit_saves.h"
#include "platform/files/save_queue.h"
#include "platform/files/store_file.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class Clock;
class ClockTimer;

// How long each application was really in front, per calendar day: time is credited to the
// front application only while the display is on, the session unlocked and awake, and some
// input came within the last two minutes. Days are kept in "screentime/<day>.json" in the app's
// data folder. Main thread only; its saves are written off it.
class ScreenTimeTracker final : public ScreenTime
{
    Q_OBJECT
public:
    struct Options
    {
        Clock &clock;
        FrontAppSource &front;
        IdleSource &idle;
        DisplayPowerSource &display;
    };

    static constexpr double kIdleThreshold = 120;
    static constexpr double kTickInterval = 15;
    static constexpr double kFlushInterval = 60;
    static constexpr double kMaxStep = 60;
    static constexpr double kMinSession = 2;
    static constexpr int kMaxSessions = 2000;
    // How long no window may be active before it counts as nothing in front.
    static constexpr int kHandoverMs = 250;
    // "<yyyy-MM-dd>.json".
    [[nodiscard]] static bool isDayFile(QStringView name);
    // A longer day file is not read (and today's is kept aside, as is one that cannot be read):
    // a day of apps takes kilobytes. The first read of a day removes what saves cut short left
    // of any day.
    static constexpr StoreFile::Options kDayFile {.maxBytes = 2 * 1024 * 1024,
        .asideWhen = StoreFile::AsideWhen::atLoad,
        .unreadable = StoreFile::Unreadable::aside,
        .isStoreFile = &isDayFile};

    // file: a day's file in the folder the days are kept in, on disk, only read or in memory;
    // every day's file is that one or one of its kind beside it. quit: the quit that waits for
    // the tracker's saves, and starts the one it holds back.
    ScreenTimeTracker(std::shared_ptr<StoreFile> file, QuitSaves &quit, Options options, QObject *parent = nullptr);
    // Writes the counts not saved yet first.
    ~ScreenTimeTracker() override;

    // $XDG_DATA_HOME/Velmora/screentime
    [[nodiscard]] static QString defaultDirectory();

    // Loads today's file, follows the front application and ticks; does anything only once.
    void start() override;
    // False in a Wayland session: nothing is credited there.
    [[nodiscard]] bool isSupported() const override;

    void setAsleep(bool asleep) override;
    void setLocked(bool locked) override;
    void saveNow() override;
    void flush() override;

    // Per application over whole days from..to (inclusive), most first: the day files, and
    // today's rows for the tracker's own day.
    [[nodiscard]] std::vector<std::pair<QString, double>> usage(
        const QDateTime &from, const QDateTime &to) const override;

    // "yyyy-MM-dd" of the date's local calendar day.
    [[nodiscard]] static QString key(const QDateTime &date);
    // "<dayKey>.json"
    [[nodiscard]] static QString dayFileName(const QString &dayKey);
    // The file on disk of the day at `at`, in folder.
    [[nodiscard]] static std::shared_ptr<StoreFile> dayFileOnDisk(const QString &folder, const QDateTime &at);
    [[nodiscard]] QString dayFilePath(const QString &dayKey) const;

    // One application's time on a day, as its day file keeps it.
    struct Entry
    {
        QString name;
        double seconds = 0;
        QString path; // "bundlePath"
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    // By application id.
    using Day = QHash<QString, Entry>;
    // A day file's form; nothing for one that fails as a whole.
    [[nodiscard]] static QByteArray encodeDay(const Day &day);
    [[nodiscard]] static std::optional<Day> decodeDay(const QByteArray &bytes);

private:
    // A day's counts as they are to be saved.
    struct DaySave
    {
        std::shared_ptr<StoreFile> file;
        Day usage;
        Day saved; // as last read or written
    };

    void tick();
    // Arms the next step: on the grid while it can change anything, else at the day's end.
    void planTick();
    void accrue();
    void frontChanged();
    void nothingLasted();
    void switchTo(std::optional<FrontApp> next);
    void setFlag(bool &field, bool value);
    [[nodiscard]] bool blocked() const { return m_locked || m_asleep || m_displayOff; }
    void closeSession();
    void publish();
    void flushIfDue(bool force);
    [[nodiscard]] SaveQueue::Job saveJob();
    [[nodiscard]] static Day addedOnto(const Day &base, const Day &mine, Day theirs);
    void rolloverIfNeeded(const QDateTime &now);
    void loadCurrentDay();
    // ownWindow, when given, is set when one of our windows other than the panel is in front.
    [[nodiscard]] std::optional<FrontApp> frontNow(bool *ownWindow = nullptr) const;
    // A day gone by (or not begun here), only read.
    [[nodiscard]] std::optional<Day> readDay(const QString &dayKey) const;

    Options m_src;
    const std::shared_ptr<StoreFile> m_file; // the day's handed in: its kind and its folder
    ClockTimer *m_timer = nullptr;
    ClockTimer *m_handover = nullptr;
    qint64 m_gridOrigin = 0; // monotonic ms of the start: the steps' grid
    bool m_started = false;

    std::optional<QDateTime> m_currentSince;

    Day m_usage;
    Day m_savedUsage; // as last read or written: what this copy counted is added to it
    std::shared_ptr<StoreFile> m_dayFile; // the current day's
    QString m_dayKey;
    std::optional<FrontApp> m_front;
    QList<double> m_sessions;
    QDateTime m_lastTick;
    std::optional<QDateTime> m_lastFlush;
    bool m_dirty = false;
    bool m_locked = false;
    bool m_asleep = false;
    bool m_displayOff = false;
    bool m_dayWanted = false; // the current day is to be saved once a save can start
    QList<DaySave> m_endedDays; // waiting for a save that was running when they ended
    SaveQueue m_saves;
};
