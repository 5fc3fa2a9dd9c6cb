/*
 * Keeps the fixed facts about each tool in one compile-time table and answers the questions about
 * a tab by looking up its row. Nothing here changes at run time, and the texts become QStrings
 * when they are asked for. A new tool needs an enumerator and a row at the same position, because
 * the build stops when the rows do not follow the enum's declaration order.
 */
#include "core/tab.h"

#include "core/enum_table.h"

namespace {

// The rows below fill these fields by position, so a field moved here must move in each row too.
// Plain char pointers let the whole table be a constant expression.
struct TabInfo
{
    Tab value;
    // Kept apart from the title so a tool can be renamed on screen without touching saved values:
    // "focus" is shown as "Pomodoro".
    const char *raw;
    const char *title;
    const char *icon;
    Rgba tint;
    const char *blurb;
};

// clang-format off
constexpr EnumTable kTabs {std::to_array<TabInfo>({
    {Tab::dashboard, "dashboard", "Dashboard", "square.grid.2x2", NotchPalette::label, "Everything at a glance: events, focus, tasks, notes, toggles"},
    {Tab::today, "today", "Today", "calendar", NotchPalette::negative, "Today's calendar with Join buttons for video calls"},
    {Tab::tasks, "tasks", "Tasks", "checklist", NotchPalette::blue, "Quick local to-do list"},
    {Tab::reminders, "reminders", "Reminders", "bell", NotchPalette::orange, "Your task lists, tick them off from the notch"},
    {Tab::notes, "notes", "Notes", "note.text", {1.0, 0.84, 0.04}, "Scratchpad that saves as you type"},
    {Tab::focus, "focus", "Pomodoro", "timer", NotchPalette::gold, "Pomodoro with work and break modes, quick timer and stopwatch"},
    {Tab::aiUsage, "aiUsage", "AI Usage", "sparkles", NotchPalette::purple, "Claude Code, Codex and Gemini CLI sessions, tokens and cost, plus the 5-hour window"},
    {Tab::devServers, "devServers", "Dev Servers", "server.rack", NotchPalette::teal, "Every localhost server you're running, with Open and Stop"},
    {Tab::menuBar, "menuBar", "Tray Icons", "menubar.rectangle", NotchPalette::orange, "Find and open other apps' tray icons"},
    {Tab::calc, "calc", "Calculator", "plus.forwardslash.minus", {0.38, 0.55, 1.0}, "Type maths, unit and currency conversions, get the answer"},
    {Tab::music, "music", "Music", "music.note", {0.98, 0.24, 0.36}, "Now playing in any media player"},
    {Tab::shelf, "shelf", "Shelf", "tray.full", NotchPalette::teal, "Drop files on the notch, drag them out later"},
    {Tab::screenTime, "screenTime", "Screen Time", "hourglass", NotchPalette::purple, "Which apps used your day, by category"},
    {Tab::stats, "stats", "System Analytics", "chart.bar", NotchPalette::positive, "CPU, memory, disk, network, battery"},
    {Tab::mirror, "mirror", "Mirror", "camera", {0.64, 0.64, 0.68}, "Camera check before a call"},
    {Tab::game, "game", "Zindle Run", "gamecontroller.fill", NotchPalette::positive, "A tiny endless runner to play while your agent works"},
    {Tab::support, "support", "Support & Feedback", "lifepreserver", NotchPalette::blue, "Help, feedback and bug reports"},
})};
// clang-format on
static_assert(kTabs.inDeclarationOrder());

} // namespace

namespace Tabs {

const QList<Tab> &all()
{
    // Built at the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<Tab> tabs = kTabs.all();
    return tabs;
}

QString rawValue(Tab tab)
{
    return kTabs.rawValue(tab);
}

std::optional<Tab> fromRawValue(const QString &raw)
{
    return kTabs.fromRawValue(raw);
}

QString title(Tab tab)
{
    return QString::fromUtf8(kTabs[tab].title);
}

QString icon(Tab tab)
{
    // The symbol names are plain ASCII, so Latin-1 is enough; titles and blurbs are decoded as
    // UTF-8 and may hold other characters.
    return QString::fromLatin1(kTabs[tab].icon);
}

Rgba tint(Tab tab)
{
    return kTabs[tab].tint;
}

QString blurb(Tab tab)
{
    return QString::fromUtf8(kTabs[tab].blurb);
}

} // namespace Tabs
