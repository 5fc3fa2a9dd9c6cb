#pragma once

#include "insights/screen_time.h"

class Clock;

// A demo's day of screen time: a browser, an editor, a terminal, a chat app, a music player and
// a file manager, by their desktop ids, each with the icon of its kind that every icon theme
// has. The desktop is not followed; nothing is read or saved.
class DemoScreenTime final : public ScreenTime
{
    Q_OBJECT
public:
    explicit DemoScreenTime(Clock &clock, QObject *parent = nullptr);

    // Shows the day, the editor in front for the last 14 minutes.
    void start() override;
    [[nodiscard]] bool isSupported() const override { return true; }
    void setAsleep(bool asleep) override { Q_UNUSED(asleep); }
    void setLocked(bool locked) override { Q_UNUSED(locked); }
    void saveNow() override { }
    void flush() override { }
    // Each day of a range like most of today.
    [[nodiscard]] std::vector<std::pair<QString, double>> usage(
        const QDateTime &from, const QDateTime &to) const override;

private:
    Clock &m_clock;
    bool m_started = false;
};
