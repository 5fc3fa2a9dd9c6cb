/*
 * Feeds the screen-time base class one fixed day instead of following the desktop. start() builds
 * the figures from a table and shows them once; usage() scales what today() returns to the length
 * of the range asked for.
 */
#include "insights/demo_screen_time.h"

#include "platform/clock/clock.h"

#include <algorithm>

namespace {

struct DemoRow
{
    const char *id;
    const char *name;
    const char *icon;
    double seconds;
};
// The order matters: start() takes the second row as the app in front.
constexpr DemoRow kRows[] = {
    {"firefox-esr", "Firefox ESR", "web-browser", 5520},
    {"org.gnome.TextEditor", "Text Editor", "accessories-text-editor", 4440},
    {"chromium", "Chromium", "web-browser", 2460},
    {"org.gnome.Terminal", "Terminal", "utilities-terminal", 1980},
    {"org.telegram.desktop", "Telegram Desktop", "user-available", 840},
    {"libreoffice-writer", "LibreOffice Writer", "x-office-document", 660},
    {"org.gnome.Rhythmbox3", "Rhythmbox", "multimedia-player", 540},
    {"thunderbird", "Thunderbird", "mail-unread", 420},
    {"org.gnome.Nautilus", "Files", "system-file-manager", 300},
};
constexpr double kSince = 840;
constexpr double kAverage = 680;
constexpr double kLongest = 2820;
constexpr double kRangeShare = 0.7;

} // namespace

DemoScreenTime::DemoScreenTime(Clock &clock, QObject *parent)
    : ScreenTime(parent)
    , m_clock(clock)
{ }

void DemoScreenTime::start()
{
    // A second run would move currentSince forward and restart the current stretch.
    if (m_started)
        return;
    m_started = true;
    Figures figures;
    for (const DemoRow &r : kRows) {
        figures.today.append({QString::fromLatin1(r.id), QString::fromLatin1(r.name), r.seconds, {}});
        knowIcon(QString::fromLatin1(r.id), QString::fromLatin1(r.icon));
    }
    figures.current = figures.today.at(1);
    figures.currentSince = m_clock.now().addMSecs(static_cast<qint64>(-kSince * 1000));
    figures.average = kAverage;
    figures.longest = kLongest;
    show(std::move(figures));
}

std::vector<std::pair<QString, double>> DemoScreenTime::usage(const QDateTime &from, const QDateTime &to) const
{
    // Both end dates count, and a reversed range is taken as one day. Monday to Sunday is 6 + 1 =
    // 7 days, so 5520 seconds become 5520 * 7 * 0.7 = 27048.
    const qint64 days = std::max<qint64>(from.toLocalTime().date().daysTo(to.toLocalTime().date()) + 1, 1);
    std::vector<std::pair<QString, double>> out;
    for (const AppUsage &a : today())
        out.emplace_back(a.name, a.seconds * static_cast<double>(days) * kRangeShare);
    return out;
}
