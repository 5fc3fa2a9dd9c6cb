/*
 * Keeps the texts of the dashboard's tiles in one constant table and answers lookups from it. The
 * lists of tiles are derived from the same table, so its row order also decides the default
 * layout. normalized uses those lists to turn an arbitrary list of tiles into one the dashboard
 * can show.
 */
#include "core/dash_tile.h"

#include "core/enum_table.h"

namespace {

struct TileInfo
{
    DashTile value;
    const char *raw;
    const char *title;
    const char *icon;
    const char *blurb;
};

// Lookups index this table by the enumerator's number, so a new case needs its row at the same
// position. Changing a raw name makes fromRawValue return nothing for text saved under the old
// one.
constexpr EnumTable kTiles {std::to_array<TileInfo>({
    {DashTile::today, "today", "Today", "calendar", "Your next two events"},
    {DashTile::launcher, "launcher", "Launcher", "square.grid.2x2", "Your favourite apps, one click away"},
    {DashTile::pomodoro, "pomodoro", "Pomodoro", "briefcase.fill", "Timer, controls and today's blocks"},
    {DashTile::dayProgress, "dayProgress", "Day Progress", "sunrise", "Time left in your workday, plus cursor mileage"},
    {DashTile::tasks, "tasks", "Tasks", "checkmark.circle", "Your open tasks"},
    {DashTile::notes, "notes", "Notes", "note.text", "Your latest notes"},
    {DashTile::reminders, "reminders", "Reminders", "bell", "Task-list reminders due soon"},
    {DashTile::quickToggles, "quickToggles", "Quick toggles", "switch.2", "Dark mode, keep awake, lock and more"},
    {DashTile::music, "music", "Music", "music.note", "What's playing, with controls"},
    {DashTile::aiUsage, "aiUsage", "AI Usage", "sparkles", "Today's tokens, cost and the 5-hour window"},
    {DashTile::systemStats, "systemStats", "System", "chart.bar.fill", "CPU, memory and battery"},
    {DashTile::shelf, "shelf", "Shelf", "tray.full", "Files on the Shelf, ready to drag"},
    {DashTile::screenTime, "screenTime", "Screen Time", "hourglass", "Time on screen today and your top app"},
    {DashTile::devServers, "devServers", "Dev Servers", "server.rack", "Your localhost servers, one click to open"},
})};
static_assert(kTiles.inDeclarationOrder());

} // namespace

namespace DashTiles {

const QList<DashTile> &all()
{
    static const QList<DashTile> tiles = kTiles.all();
    return tiles;
}

const QList<DashTile> &defaultLayout()
{
    // Moving a case into or out of the first eight changes this layout too.
    static const QList<DashTile> layout = all().mid(0, 8);
    return layout;
}

QString rawValue(DashTile tile)
{
    return kTiles.rawValue(tile);
}

std::optional<DashTile> fromRawValue(const QString &raw)
{
    return kTiles.fromRawValue(raw);
}

QString title(DashTile tile)
{
    return QString::fromUtf8(kTiles[tile].title);
}

QString icon(DashTile tile)
{
    return QString::fromLatin1(kTiles[tile].icon);
}

QString blurb(DashTile tile)
{
    return QString::fromUtf8(kTiles[tile].blurb);
}

QList<DashTile> normalized(const QList<DashTile> &tiles)
{
    QList<DashTile> result;
    // The first occurrence of a tile keeps its place. For example, music, music, today becomes
    // music, today, and the fill below adds launcher, pomodoro, dayProgress, tasks, notes and
    // reminders, leaving quickToggles out.
    for (DashTile t : tiles)
        if (!result.contains(t))
            result << t;
    for (const QList<DashTile> *source : {&defaultLayout(), &all()})
        for (DashTile t : *source)
            if (result.size() < 8 && !result.contains(t))
                result << t;
    // The first loop does not stop at eight, so a longer list of distinct tiles is cut here.
    return result.mid(0, 8);
}

} // namespace DashTiles
