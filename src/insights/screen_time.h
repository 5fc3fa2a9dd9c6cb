#pragma once

#include "insights/screen_time_categories.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One application's screen time: today's, or over an asked range.
struct AppUsage
{
    QString id; // desktop-entry id, or "wmclass:<class>"
    QString name;
    double seconds = 0;
    QString path; // the desktop entry's file, empty when unknown

    bool operator==(const AppUsage &) const = default;
};

// Screen time as the page, the dashboard and the recaps read it: today's per application, the
// one in front and the day's sessions. Whether it follows the desktop or shows a demo's day is
// the kind the app's root makes. Main thread only.
class ScreenTime : public QObject
{
    Q_OBJECT
public:
    using Category = ScreenTimeCategory;

    using QObject::QObject;

    // Begins; does anything only once.
    virtual void start() = 0;
    // False where nothing can be credited (a Wayland session).
    [[nodiscard]] virtual bool isSupported() const = 0;
    // Fed by the login session.
    virtual void setAsleep(bool asleep) = 0;
    virtual void setLocked(bool locked) = 0;
    // Starts writing the counts now when they changed, off the interface thread (before sleep).
    virtual void saveNow() = 0;
    // Writes the counts when they changed and waits for them, within a deadline (quit, tests).
    virtual void flush() = 0;
    // Per application over whole days from..to (inclusive), most first.
    [[nodiscard]] virtual std::vector<std::pair<QString, double>> usage(
        const QDateTime &from, const QDateTime &to) const = 0;

    [[nodiscard]] const QList<AppUsage> &today() const { return m_figures.today; }
    [[nodiscard]] const std::optional<AppUsage> &current() const { return m_figures.current; }
    [[nodiscard]] const std::optional<QDateTime> &currentSince() const { return m_figures.currentSince; }
    [[nodiscard]] double averageSessionSeconds() const { return m_figures.average; }
    [[nodiscard]] double longestSessionSeconds() const { return m_figures.longest; }

    [[nodiscard]] double totalSeconds() const;
    // Categories with time today, most first (ties in declaration order).
    [[nodiscard]] std::vector<std::pair<Category, double>> byCategory() const;
    // The category of a row of today or the front application, its desktop entry read once.
    [[nodiscard]] Category categoryOf(const AppUsage &app) const;
    // The theme icon name or icon file of an application, empty without one; cached.
    [[nodiscard]] QString iconName(const AppUsage &app) const;

signals:
    void changed();

protected:
    struct Figures
    {
        QList<AppUsage> today; // most first
        std::optional<AppUsage> current;
        std::optional<QDateTime> currentSince;
        double average = 0;
        double longest = 0;
    };
    // Shows these figures and tells the readers.
    void show(Figures figures);
    // An application's icon known beforehand: no desktop entry is read for it.
    void knowIcon(const QString &appId, const QString &icon);

private:
    Figures m_figures;
    mutable QHash<QString, QString> m_iconCache;
    mutable QHash<QString, Category> m_categoryCache;
};
