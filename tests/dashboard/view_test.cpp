// The dashboard page: its grid, the identity of its cells, the header date and the viewers it
// registers, inside the real expanded panel.
#include "dash_fixture.h"

#include "agents/ai_usage_texts.h"
#include "app/ui/expanded_view.h"
#include "components/tool_pages.h"
#include "core/focus_target.h"
#include "core/locale_dates.h"
#include "core/shell_actions.h"
#include "dashboard/dash_grid.h"
#include "dashboard/ui/cells.h"
#include "dashboard/ui/dashboard_view.h"
#include "insights/ui/screen_time_view.h"
#include "insights/wrapped_model.h"
#include "insights/wrapped_summary.h"
#include "platform/power/fake_power_source.h"
#include "platform/procfs/fake_listeners.h"
#include "platform/procfs/fake_system_counters.h"
#include "support/time_locale_variables.h"
#include "today/ui/notes_view.h"
#include "today/ui/reminders_view.h"
#include "today/ui/today_view.h"
#include "tools/dev_server_monitor.h"
#include "tools/system_stats_monitor.h"

#include <QJsonArray>
#include <QPointer>

namespace {

// Drives the real dashboard page over fake system sources and checks what it lays out, writes and
// watches. Most tests build a DashboardView directly and read its frames, its cells or the header
// text it puts into the shared NotchState. The viewer test goes the longer way: it registers a
// page factory and lets ExpandedView create and drop the page as the tab and visibility change.
// Tile changes go through the shared settings, and an open view is expected to follow them before
// the call returns. Monitors reach a view only through withMonitors().
class DashboardViewTest : public dashtest::World
{
protected:
    DashboardViewTest()
    {
        // The members are already constructed when this body runs, so the monitor was built on
        // counters without readings. These are in place before a test can show a view that starts
        // sampling.
        counters.cpu = QList<CpuTimes> {{100, 0, 100, 800, 0, 0, 0, 0}};
        // The ll suffix matters: 16 << 30 doesn't fit a 32-bit int.
        counters.mem = MemoryFigures {16ll << 30, 8ll << 30};
        counters.disk = DiskSpace {250'000'000'000, 1'000'000'000'000};
        counters.net = NetworkTotals {0, 0};
    }
    [[nodiscard]] DashboardModels withMonitors()
    {
        // The models only point at the fixture's monitors. Views made in a test body are gone
        // before the fixture is, so the pointers stay valid.
        DashboardModels m = models();
        m.stats = &stats;
        m.devServers = &servers;
        return m;
    }
    void setTiles(QList<DashTile> tiles) { settings.setDashboardTiles(std::move(tiles)); }

    // Sources come before the monitors built on them, since members are constructed in declaration
    // order and destroyed in reverse.
    FakeSystemCounters counters;
    FakePowerSource power;
    SystemStatsMonitor stats {counters, power, clock};
    FakeListenerTable listeners;
    FakeProcessSignaller signaller;
    DevServerMonitor servers {{listeners, signaller, clock, 1, QStringLiteral("/home/ada")}};
};

TEST_F(DashboardViewTest, EightCellsInTwoRowsWithTheirMarginsAndHairlines)
{
    DashboardView view(models(), state);
    // The name has to be set before show(), which passes it on with the shot.
    view.setObjectName(QStringLiteral("dashboard-default"));
    // 803 by 301 is four 200-pixel cells with three hairlines, by two 150-pixel cells with one, so
    // every edge falls on a whole pixel.
    const QImage image = dashtest::show(view, QSize(803, 301));
    const auto rows = view.cellFrames();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 4);
    ASSERT_EQ(rows[1].size(), 4);
    const QList<DashTile> tiles = DashTiles::defaultLayout();
    for (int i = 0; i < 8; ++i) {
        QWidget *frame = rows[i / 4][i % 4];
        // The step is a cell plus its hairline, 201 across and 151 down. Tile 5, for example, is
        // row 1, column 1, and stands at (201, 151).
        EXPECT_EQ(frame->geometry(), QRect((i % 4) * 201, (i / 4) * 151, 200, 150)) << i;
        // The content's geometry is relative to its frame, so it is the same for all eight.
        EXPECT_EQ(DashboardView::cellIn(frame)->geometry(), QRect(14, 11, 172, 128)) << i;
        EXPECT_EQ(view.cell(tiles[i]), DashboardView::cellIn(frame)) << i;
    }
    // The hairlines are painted lighter than the ground beside them; the cells' margins are not.
    const auto lighter = [&](QPoint line, QPoint beside) {
        return image.pixelColor(line).lightness() > image.pixelColor(beside).lightness();
    };
    // The first hairline is at x = 200, right after the first cell's last pixel at 199. The second
    // is at 401, probed in the lower row against the third cell's first pixel, and the horizontal
    // one is at y = 150.
    EXPECT_TRUE(lighter({200, 5}, {199, 5}));
    EXPECT_TRUE(lighter({401, 295}, {402, 295}));
    EXPECT_TRUE(lighter({700, 150}, {700, 148}));
    // Both points lie in the first cell's 14-pixel left margin. The content spans y 11 to 138, so
    // 75 is beside it and 140 is below it; a background painted behind the content's height alone
    // would make them differ.
    EXPECT_EQ(image.pixelColor(5, 75), image.pixelColor(5, 140)) << "nothing painted in a cell's side margin";
}

// Shrunk from its full size down to almost nothing, the view keeps every cell on the grid's
// frame and its content on the grid's content rectangle: nothing keeps the size it had before.
TEST_F(DashboardViewTest, TinyAreasPutEveryCellOnTheGridsRectangles)
{
    DashboardView view(models(), state);
    // One view goes through all the sizes, largest first, so a minimum size or a geometry left
    // over from the previous step would show up.
    for (const QSize size : {QSize(803, 301), QSize(60, 30), QSize(20, 10), QSize(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        dashtest::show(view, size);
        const auto frames = view.cellFrames();
        // The expected grid is computed for the row lengths the view really has, not for an
        // assumed four and four.
        const DashGrid::Layout grid = DashGrid::layout(QSizeF(size), int(frames[0].size()), int(frames[1].size()));
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < frames[r].size(); ++i) {
                QWidget *frame = frames[r][i];
                EXPECT_EQ(frame->geometry(), grid.cells[r][i].toRect()) << r << "," << i;
                // Computed from the cell's size alone, so the rectangle is in the frame's own
                // coordinates, as the content widget's geometry is.
                const QRectF content = DashGrid::contentRect(grid.cells[r][i].size());
                EXPECT_EQ(DashboardView::cellIn(frame)->geometry(), content.toRect()) << r << "," << i;
                // A content rectangle that has room lies inside its cell, clear of the hairlines.
                if (!content.isEmpty()) {
                    // Only 803 by 301 gets here. At 60 by 30 a cell is at most 14.5 high, less
                    // than the 22 its margins take, so the content is empty, and an empty
                    // rectangle still starts at (14, 11), which may lie outside a tiny cell.
                    EXPECT_TRUE(QRectF(QPointF(), grid.cells[r][i].size()).contains(content));
                }
            }
    }
}

TEST_F(DashboardViewTest, ACellKeepsItsStateWithinItsRowAndStartsAfreshInTheOther)
{
    DashboardView view(models(), state);
    dashtest::show(view, QSize(803, 301));
    // A plain pointer is enough here because this cell is expected to survive the move.
    QWidget *pomodoro = view.cell(DashTile::pomodoro);
    // Guarded: a fresh cell may well be allocated where the old one was.
    QPointer<QWidget> tasks = view.cell(DashTile::tasks);
    // A QPointer turns null when its widget is destroyed, which is how the test learns that the
    // old cell is gone.
    QPointer<QWidget> today = view.cell(DashTile::today);

    // Pomodoro moves within the top row; tasks swaps places with today across the rows.
    setTiles({DashTile::pomodoro, DashTile::launcher, DashTile::tasks, DashTile::dayProgress, DashTile::today,
        DashTile::notes, DashTile::reminders, DashTile::quickToggles});
    // No events are processed in between: the new layout must be in place as soon as the setting
    // has changed.
    EXPECT_EQ(view.cell(DashTile::pomodoro), pomodoro);
    // The frame travels with its content, so the cell's parent is now the first frame of the top
    // row.
    EXPECT_EQ(view.cellFrames()[0][0], pomodoro->parentWidget());
    EXPECT_EQ(pomodoro->parentWidget()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_TRUE(tasks.isNull()) << "a new cell in the other row";
    EXPECT_TRUE(today.isNull());
    EXPECT_NE(view.cell(DashTile::tasks), nullptr);
    EXPECT_NE(view.cell(DashTile::today), nullptr);
}

TEST_F(DashboardViewTest, AStoredListWithUnknownDuplicateAndMissingTilesShowsTheNormalisedEight)
{
    // The raw list goes straight into the store, past setDashboardTiles, as a stored value from
    // outside would.
    defaults.setValue(QStringLiteral("dashboardTiles"),
        QJsonArray::fromStringList(
            {QStringLiteral("music"), QStringLiteral("bogus"), QStringLiteral("music"), QStringLiteral("shelf")}));
    // Built after the list is stored, so that it meets the odd list at construction; the fixture's
    // own settings already existed by then.
    AppSettings stored(defaults, login);
    // Put together by hand because models() would bring in the fixture's settings.
    DashboardModels m {stored, clock, opener};
    DashboardView view(m, state);
    dashtest::show(view, QSize(803, 301));
    // The unknown name and the second music drop out, music and shelf keep their order at the
    // front, and six other tiles fill the layout up to eight.
    const QList<DashTile> expected {DashTile::music, DashTile::shelf, DashTile::today, DashTile::launcher,
        DashTile::pomodoro, DashTile::dayProgress, DashTile::tasks, DashTile::notes};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(
            view.cellFrames()[i / 4][i % 4]->objectName(), QStringLiteral("cell:") + DashTiles::rawValue(expected[i]));
}

TEST_F(DashboardViewTest, HeaderShowsTodaysDate)
{
    QWidget panel;
    // The panel owns the view. Nothing is asked of the view itself; its effect is read from the
    // shared state.
    auto *view = new DashboardView(models(), state, &panel);
    Q_UNUSED(view);
    dashtest::show(panel, QSize(803, 301));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Tuesday, Dec 8"));
    // The day changes while the panel is hidden, and the next show has to refresh the header.
    // Without the hide, show() on a visible widget would do nothing.
    panel.hide();
    clock.advanceSeconds(24 * 3600);
    panel.show();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Wednesday, Dec 9"));
}

// Every date and time a page writes, in the locale the environment names for times (LC_ALL,
// else LC_TIME, else LANG), as the app runs. C, which names no language, reads as US English on
// every page: one clock, "1 minute ago" (never ICU's root "1 minutes ago"), the month before the day.
TEST_F(DashboardViewTest, EveryPageWritesDatesAndTimesInTheEnvironmentsLocale)
{
    // The values index the expected texts, so their order must match the order inside each Texts
    // array.
    enum Column { us, gb, de, fr };
    const struct
    {
        const char *lcAll, *lcTime, *lang;
        Column column;
    } environments[] = {
        {nullptr, nullptr, "C.UTF-8", us}, {nullptr, nullptr, nullptr, us}, {nullptr, nullptr, "en_US.UTF-8", us},
        {nullptr, nullptr, "en_GB.UTF-8", gb}, {nullptr, nullptr, "de_DE.UTF-8", de},
        {nullptr, nullptr, "fr_FR.UTF-8", fr},
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", de}, // the time category over the language
        {"C", "fr_FR.UTF-8", "de_DE.UTF-8", us}, // LC_ALL over both
    };

    const QDateTime now = clock.now(); // Tuesday 8 December 2026, 12:00
    DashboardView view(models(), state);
    CalendarEvent event;
    event.start = QDateTime(now.date(), QTime(13, 0));
    event.end = QDateTime(now.date(), QTime(14, 15));
    AIBlockUsage block;
    // The window starts at the clock's noon and lasts five hours, which is where the expected
    // reset at 17:00 comes from.
    block.start = now;
    block.tokens = 1000;
    block.budget = 2000;
    CalendarReminder later;
    // Eight days ahead, so the texts name a date rather than today.
    later.due = QDateTime(QDate(2026, 12, 16), QTime(9, 24));
    const auto reminderAt = [](const QDateTime &due) {
        CalendarReminder r;
        r.due = due;
        r.dueHasTime = true;
        return r;
    };
    // A week whose history began on its Wednesday, and the focused days of a week and a month.
    WrappedSummary week;
    week.start = QDateTime(QDate(2026, 12, 7), QTime(0, 0));
    // The end is exclusive: midnight on the 14th makes the range text finish on the 13th.
    week.end = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    week.partialSince = QDateTime(QDate(2026, 12, 9), QTime(0, 0));
    const auto focusedDay = [&](WrappedPeriod period, const QString &dayKey) {
        WrappedSummary::Sources src;
        // The history answers for one day and has nothing for any other, so that day must come out
        // as the most focused. The key has to lie inside the period, or the result is an empty
        // string.
        src.historyDay = [dayKey](const QString &key) {
            return key == dayKey ? std::optional(WrappedSummary::HistoryDay {1, 50, 0, 0}) : std::nullopt;
        };
        return WrappedSummary::make(period, now, src).mostFocusedDay.value_or(QString());
    };
    WrappedSummary december;
    december.period = WrappedPeriod::thisMonth;
    december.start = QDateTime(QDate(2026, 12, 1), QTime(0, 0));

    using Texts = std::array<const char *, 4>; // us, gb, de, fr
    const struct
    {
        const char *what;
        // A function rather than a finished string, because the text must be made anew under each
        // environment, after its variables are set.
        std::function<QString()> text;
        Texts expected;
    } rows[] = {
        {"dashboard header", [&] { return view.subtitle(); },
            {"Tuesday, Dec 8", "Tuesday, 8 Dec", "Dienstag, 8. Dez.", "mardi 8 déc."}},
        {"today page header", [&] { return TodayView::subtitle({}, now); },
            {"Tuesday, Dec 8 · nothing more today", "Tuesday, 8 Dec · nothing more today",
                "Dienstag, 8. Dez. · nothing more today", "mardi 8 déc. · nothing more today"}},
        {"screen-time header", [&] { return ScreenTimeView::subtitle(now.date()); },
            {"Tuesday · Dec 8", "Tuesday · 8 Dec", "Dienstag · 8. Dez.", "mardi 8 déc."}},
        {"today page event", [&] { return EventRow::timeText(event); },
            {"1:00\u202fPM – 2:15\u202fPM", "13:00 – 14:15", "13:00 – 14:15", "13:00 – 14:15"}},
        {"dashboard today cell", [&] { return Dashboard::TodayCell::timeText(event); },
            {"1:00\u202fPM – 2:15\u202fPM", "13:00 – 14:15", "13:00 – 14:15", "13:00 – 14:15"}},
        {"focus target event",
            [&] {
                return FocusCandidates::event(
                    QStringLiteral("e"), QStringLiteral("Standup"), event.start, event.end, false, false)
                    .target.subtitle;
            },
            {"Event · 1:00\u202fPM – 2:15\u202fPM (75 min)", "Event · 13:00 – 14:15 (75 min)",
                "Event · 13:00 – 14:15 (75 min)", "Event · 13:00 – 14:15 (75 min)"}},
        {"AI window", [&] { return AIUsageTexts::stripCaption(block).section(QStringLiteral(" · "), -1); },
            {"resets 5:00\u202fPM", "resets 17:00", "resets 17:00", "resets 17:00"}},
        {"notes row, today", [&] { return NoteRow::when(QDateTime(now.date(), QTime(9, 5)), now); },
            {"9:05\u202fAM", "09:05", "09:05", "09:05"}},
        {"notes row, earlier", [&] { return NoteRow::when(QDateTime(QDate(2026, 12, 5), QTime(10, 0)), now); },
            {"Dec 5", "5 Dec", "5. Dez.", "5 déc."}},
        {"notes saved", [&] { return NotesView::savedText(now.addSecs(-5 * 60 - 20), now); },
            {"Saved 5 minutes ago", "Saved 5 minutes ago", "Saved vor 5 Minuten", "Saved il y a 5 minutes"}},
        {"notes saved, a day ago", [&] { return NotesView::savedText(now.addDays(-1).addSecs(-3600), now); },
            {"Saved yesterday", "Saved yesterday", "Saved gestern", "Saved hier"}},
        {"focus target task",
            [&] {
                // Sixty seconds before now, to reach the singular form, in the abbreviated style
                // this subtitle uses.
                return FocusCandidates::task(QStringLiteral("t"), QStringLiteral("Write"), now.addSecs(-60), now)
                    .target.subtitle;
            },
            {"Task · added 1 min. ago", "Task · added 1 min ago", "Task · added vor 1 Min.",
                "Task · added il y a 1\u00a0min"}},
        {"reminders page due", [&] { return ReminderRow::dueText(later, now).value_or(QString()); },
            {"Dec 16, 2026", "16 Dec 2026", "16. Dez. 2026", "16 déc. 2026"}},
        {"focus target reminder",
            [&] {
                return FocusCandidates::reminder(
                    QStringLiteral("r"), QStringLiteral("Call"), later.due->date(), now.date())
                    .target.subtitle;
            },
            {"Reminder · due Dec 16, 2026", "Reminder · due 16 Dec 2026", "Reminder · due 16. Dez. 2026",
                "Reminder · due 16 déc. 2026"}},
        {"dashboard reminder, today",
            [&] {
                // Due on the clock's own day, so the word Today replaces the date; that word stays
                // English in every locale while the time follows the locale.
                return Dashboard::RemindersCell::due(reminderAt(QDateTime(now.date(), QTime(17, 0))), now)
                    .value_or(QString());
            },
            {"Today 5:00\u202fPM", "Today 17:00", "Today 17:00", "Today 17:00"}},
        {"dashboard reminder, later",
            [&] {
                // The very next day already gets a date, with no special word for tomorrow and no
                // year.
                return Dashboard::RemindersCell::due(reminderAt(QDateTime(QDate(2026, 12, 9), QTime(9, 30))), now)
                    .value_or(QString());
            },
            {"Dec 9, 9:30\u202fAM", "9 Dec, 09:30", "9. Dez., 09:30", "9 déc., 09:30"}},
        {"wrapped range", [&] { return week.rangeText(); },
            {"Dec 7 – Dec 13", "7 Dec – 13 Dec", "7. Dez. – 13. Dez.", "7 déc. – 13 déc."}},
        {"wrapped title", [&] { return december.title(); },
            {"Your December", "Your December", "Your Dezember", "Your décembre"}},
        {"wrapped focused day, week", [&] { return focusedDay(WrappedPeriod::thisWeek, QStringLiteral("2026-12-07")); },
            {"Monday", "Monday", "Montag", "lundi"}},
        {"wrapped focused day, month",
            [&] { return focusedDay(WrappedPeriod::lastMonth, QStringLiteral("2026-11-02")); },
            {"Monday, Nov 2", "Monday, 2 Nov", "Montag, 2. Nov.", "lundi 2 nov."}},
        {"wrapped card tracking note", [&] { return week.trackingNote(); },
            {"Tracking since Dec 9", "Tracking since 9 Dec", "Tracking since 9. Dez.", "Tracking since 9 déc."}},
        {"wrapped window partial note", [&] { return WrappedModel::partialNote(week); },
            {"Velmora started keeping focus and meeting history on December 9, so this covers part of the period.",
                "Velmora started keeping focus and meeting history on 9 December, so this covers part of the period.",
                "Velmora started keeping focus and meeting history on 9. Dezember, so this covers part of the period.",
                "Velmora started keeping focus and meeting history on 9 décembre, so this covers part of the period."}},
    };

    // The fixture's constructor pinned en_US. The pin has to go before the loop, or the
    // environments would not be what is tested.
    LocaleDates::setLocaleForTesting(QString()); // the environment's locale, as the app runs
    for (const auto &env : environments) {
        // Named so that it lives through the whole pass; an unnamed temporary would be gone before
        // the first row is read.
        const testenv::TimeLocaleVariables variables(env.lcAll, env.lcTime, env.lang);
        for (const auto &row : rows)
            EXPECT_EQ(row.text(), QString::fromUtf8(row.expected[env.column]))
                << variables.described() << ": " << row.what;
    }
}

TEST_F(DashboardViewTest, ViewersStayBalancedAcrossToolSwitchesAndCollapses)
{
    // Starts with the two tiles that watch a monitor; the six others leave both viewer counts
    // alone.
    setTiles({DashTile::systemStats, DashTile::devServers, DashTile::music, DashTile::shelf, DashTile::today,
        DashTile::tasks, DashTile::notes, DashTile::pomodoro});
    settings.setEnabled(Tab::stats, true);
    DashboardModels m = withMonitors();
    // The factory copies the models, and with them the pointers to this fixture's monitors, so the
    // registration must not outlast the test.
    ToolPages::registerPage(
        Tab::dashboard, [m](NotchState &s, QWidget *parent) -> QWidget * { return new DashboardView(m, s, parent); });
    QWidget panel;
    // The panel gets its show and hide events without a window appearing on the desktop.
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    const ShellActions shell;
    auto *expanded = new ExpandedView(state, settings, shell, &panel);
    expanded->resize(900, 380);
    // Building the page must not register a viewer; only being shown does.
    EXPECT_EQ(stats.watchers(), 0) << "nothing on screen yet";

    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(stats.watchers(), 1);
    EXPECT_EQ(servers.watchers(), 1);
    EXPECT_TRUE(stats.isSampling());

    // The last viewer leaving also stops the work behind it, the sampling of one monitor and the
    // polling of the other.
    panel.hide(); // the panel collapses
    EXPECT_EQ(stats.watchers(), 0);
    EXPECT_EQ(servers.watchers(), 0);
    EXPECT_FALSE(stats.isSampling());
    EXPECT_FALSE(servers.isPolling());

    panel.show();
    // Back to exactly 1: a viewer left over from the first showing would make it 2. The count is
    // right as soon as show() returns.
    EXPECT_EQ(stats.watchers(), 1);
    // The panel stays visible here, so the count falls because the page leaves, not because the
    // window hides.
    state.setTab(Tab::today); // another tool: the dashboard goes
    EXPECT_EQ(stats.watchers(), 0);
    EXPECT_EQ(servers.watchers(), 0);
    state.setTab(Tab::dashboard);
    EXPECT_EQ(stats.watchers(), 1);
    EXPECT_EQ(servers.watchers(), 1);

    // A tile leaving the layout takes its viewer with it.
    setTiles({DashTile::music, DashTile::devServers, DashTile::shelf, DashTile::today, DashTile::tasks, DashTile::notes,
        DashTile::pomodoro, DashTile::launcher});
    EXPECT_EQ(stats.watchers(), 0);
    // The dev servers tile stays in the layout, so its viewer must be neither lost nor counted
    // twice.
    EXPECT_EQ(servers.watchers(), 1);
    // Collapsing hides the panel; the closed panel's views are dropped afterwards.
    panel.hide();
    // The hide has already released the viewers, so destroying the views must not release them
    // again. Deleting a child also takes it off its parent's list, so the panel won't delete it a
    // second time.
    delete expanded;
    EXPECT_EQ(stats.watchers(), 0);
    EXPECT_EQ(servers.watchers(), 0);
    // Replaces the factory with an empty one while the monitors it points to still exist.
    ToolPages::registerPage(Tab::dashboard, {});
}

} // namespace
