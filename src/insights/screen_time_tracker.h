#pragma once

#include "platform/files/shared_save.h"

#include "platform/activity/front_app_source.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class Clock;
class ClockTimer;

// One application's screen time: today's, or over an asked range.
struct AppUsage
{
    QString id; // desktop-entry id, or "wmclass:<class>"
    QString name;
    double seconds = 0;
    QString path; // the desktop entry's file, empty when unknown

    bool operator==(const AppUsage &) const = default;
};

// How long each application was really in front, per calendar day: time is credited to the
// front application only while the display is on, the session unlocked and awake, and some
// input came within the last two minutes. Days are kept in "screentime/<day>.json" in the app's
// data folder. Main thread only.
class ScreenTimeTracker final : public QObject
{
    Q_OBJECT
public:
    enum class Category { utilities, development, browsing, productivity, communication, entertainment, other };
    static constexpr Category kAllCategories[] = {Category::utilities, Category::development, Category::browsing,
        Category::productivity, Category::communication, Category::entertainment, Category::other};

    struct Sources
    {
        Clock &clock;
        FrontAppSource &front;
        IdleSource &idle;
        DisplayPowerSource &display;
        QString directory; // the day files' folder
        // The demo's figures: the desktop is not followed, nothing is read or saved.
        bool samples = false;
    };

    static constexpr double kIdleThreshold = 120;
    static constexpr double kTickInterval = 15;
    static constexpr double kFlushInterval = 60;
    static constexpr double kMaxStep = 60;
    static constexpr double kMinSession = 2;
    static constexpr int kMaxSessions = 2000;
    // How long no window may be active before it counts as nothing in front.
    static constexpr int kHandoverMs = 250;
    // A longer day file is not read (and today's is kept aside): a day of apps takes kilobytes.
    static constexpr qint64 kMaxDayFileBytes = 2 * 1024 * 1024;

    explicit ScreenTimeTracker(Sources sources, QObject *parent = nullptr);
    ~ScreenTimeTracker() override;

    // $XDG_DATA_HOME/Velmora/screentime
    [[nodiscard]] static QString defaultDirectory();

    // Loads today's file, follows the front application and ticks; does anything only once.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }
    // False in a Wayland session: nothing is credited there.
    [[nodiscard]] bool isSupported() const;

    // Fed by the login session.
    void setAsleep(bool asleep);
    void setLocked(bool locked);
    // Writes the counts now when they changed (quit, before sleep).
    void flush();

    [[nodiscard]] const QList<AppUsage> &today() const { return m_today; }
    [[nodiscard]] const std::optional<AppUsage> &current() const { return m_current; }
    [[nodiscard]] const std::optional<QDateTime> &currentSince() const { return m_currentSince; }
    [[nodiscard]] double averageSessionSeconds() const { return m_average; }
    [[nodiscard]] double longestSessionSeconds() const { return m_longest; }

    [[nodiscard]] double totalSeconds() const;
    // Categories with time today, most first (ties in declaration order).
    [[nodiscard]] std::vector<std::pair<Category, double>> byCategory() const;
    // Per application over whole days from..to (inclusive), most first.
    [[nodiscard]] std::vector<std::pair<QString, double>> usage(const QDateTime &from, const QDateTime &to) const;
    // The theme icon name or icon file of an application, empty without one; cached.
    [[nodiscard]] QString iconName(const AppUsage &app) const;

    // From the desktop entry's Categories= first, then from keywords matched on whole words of
    // the application's name (and the naming part of its id), else other.
    [[nodiscard]] static Category category(
        const QString &appId, const QString &name = {}, const QStringList &desktopCategories = {});
    // The category of a row of today or the front application, its desktop entry read once.
    [[nodiscard]] Category categoryOf(const AppUsage &app) const;
    [[nodiscard]] static QString categoryKey(Category category);
    // "yyyy-MM-dd" of the date's local calendar day.
    [[nodiscard]] static QString key(const QDateTime &date);
    [[nodiscard]] QString dayFilePath(const QString &dayKey) const;

signals:
    void changed();

private:
    struct Entry
    {
        QString name;
        double seconds = 0;
        QString path;
    };
    using Day = QHash<QString, Entry>;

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
    void rolloverIfNeeded(const QDateTime &now);
    void loadCurrentDay();
    void applyDemo();
    // ownWindow, when given, is set when one of our windows other than the panel is in front.
    [[nodiscard]] std::optional<FrontApp> frontNow(bool *ownWindow = nullptr) const;
    [[nodiscard]] static std::optional<Day> readDay(const QString &path);
    [[nodiscard]] static std::optional<Day> dayFrom(const QByteArray &bytes);

    Sources m_src;
    ClockTimer *m_timer = nullptr;
    ClockTimer *m_handover = nullptr;
    qint64 m_gridOrigin = 0; // monotonic ms of the start: the steps' grid
    bool m_started = false;
    bool m_demo = false;

    QList<AppUsage> m_today;
    std::optional<AppUsage> m_current;
    std::optional<QDateTime> m_currentSince;
    double m_average = 0;
    double m_longest = 0;

    Day m_usage;
    Day m_savedUsage; // as last read or written: what this copy counted is added to it
    std::optional<SharedSave> m_dayFile; // the current day's
    QString m_dayKey;
    std::optional<FrontApp> m_front;
    QList<double> m_sessions;
    QDateTime m_lastTick;
    std::optional<QDateTime> m_lastFlush;
    bool m_dirty = false;
    bool m_locked = false;
    bool m_asleep = false;
    bool m_displayOff = false;
    mutable QHash<QString, QString> m_iconCache;
    mutable QHash<QString, Category> m_categoryCache;
};
