// The dashboard page: its grid, the identity of its cells, the header date and the viewers it
// registers, inside the real expanded panel.
#include "dash_fixture.h"

#include "app/ui/expanded_view.h"
#include "components/tool_pages.h"
#include "core/focus_target.h"
#include "core/locale_dates.h"
#include "core/shell_actions.h"
#include "dashboard/dash_grid.h"
#include "dashboard/ui/cells.h"
#include "dashboard/ui/dashboard_view.h"
#include "platform/power/fake_power_source.h"
#include "platform/procfs/fake_listeners.h"
#include "platform/procfs/fake_system_counters.h"
#include "today/ui/reminders_view.h"
#include "today/ui/today_view.h"
#include "tools/dev_server_monitor.h"
#include "tools/system_stats_monitor.h"

#include <QJsonArray>
#include <QPointer>

namespace {

class DashboardViewTest : public dashtest::World
{
protected:
    DashboardViewTest()
    {
        counters.cpu = QList<CpuTimes> {{100, 0, 100, 800, 0, 0, 0, 0}};
        counters.mem = MemoryFigures {16ll << 30, 8ll << 30};
        counters.disk = DiskSpace {250'000'000'000, 1'000'000'000'000};
        counters.net = NetworkTotals {0, 0};
    }
    [[nodiscard]] DashboardModels withMonitors()
    {
        DashboardModels m = models();
        m.stats = &stats;
        m.devServers = &servers;
        return m;
    }
    void setTiles(QList<DashTile> tiles) { settings.setDashboardTiles(std::move(tiles)); }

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
    view.setObjectName(QStringLiteral("dashboard-default"));
    const QImage image = dashtest::show(view, QSize(803, 301));
    const auto rows = view.cellFrames();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[0].size(), 4);
    ASSERT_EQ(rows[1].size(), 4);
    const QList<DashTile> tiles = DashTiles::defaultLayout();
    for (int i = 0; i < 8; ++i) {
        QWidget *frame = rows[i / 4][i % 4];
        EXPECT_EQ(frame->geometry(), QRect((i % 4) * 201, (i / 4) * 151, 200, 150)) << i;
        EXPECT_EQ(DashboardView::cellIn(frame)->geometry(), QRect(14, 11, 172, 128)) << i;
        EXPECT_EQ(view.cell(tiles[i]), DashboardView::cellIn(frame)) << i;
    }
    // The hairlines are painted lighter than the ground beside them; the cells' margins are not.
    const auto lighter = [&](QPoint line, QPoint beside) {
        return image.pixelColor(line).lightness() > image.pixelColor(beside).lightness();
    };
    EXPECT_TRUE(lighter({200, 5}, {199, 5}));
    EXPECT_TRUE(lighter({401, 295}, {402, 295}));
    EXPECT_TRUE(lighter({700, 150}, {700, 148}));
    EXPECT_EQ(image.pixelColor(5, 75), image.pixelColor(5, 140)) << "nothing painted in a cell's side margin";
}

// Shrunk from its full size down to almost nothing, the view keeps every cell on the grid's
// frame and its content on the grid's content rectangle: nothing keeps the size it had before.
TEST_F(DashboardViewTest, TinyAreasPutEveryCellOnTheGridsRectangles)
{
    DashboardView view(models(), state);
    for (const QSize size : {QSize(803, 301), QSize(60, 30), QSize(20, 10), QSize(0, 0)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        dashtest::show(view, size);
        const auto frames = view.cellFrames();
        const DashGrid::Layout grid = DashGrid::layout(QSizeF(size), int(frames[0].size()), int(frames[1].size()));
        for (int r = 0; r < 2; ++r)
            for (int i = 0; i < frames[r].size(); ++i) {
                QWidget *frame = frames[r][i];
                EXPECT_EQ(frame->geometry(), grid.cells[r][i].toRect()) << r << "," << i;
                const QRectF content = DashGrid::contentRect(grid.cells[r][i].size());
                EXPECT_EQ(DashboardView::cellIn(frame)->geometry(), content.toRect()) << r << "," << i;
                // A content rectangle that has room lies inside its cell, clear of the hairlines.
                if (!content.isEmpty()) {
                    EXPECT_TRUE(QRectF(QPointF(), grid.cells[r][i].size()).contains(content));
                }
            }
    }
}

TEST_F(DashboardViewTest, ACellKeepsItsStateWithinItsRowAndStartsAfreshInTheOther)
{
    DashboardView view(models(), state);
    dashtest::show(view, QSize(803, 301));
    QWidget *pomodoro = view.cell(DashTile::pomodoro);
    // Guarded: a fresh cell may well be allocated where the old one was.
    QPointer<QWidget> tasks = view.cell(DashTile::tasks);
    QPointer<QWidget> today = view.cell(DashTile::today);

    // Pomodoro moves within the top row; tasks swaps places with today across the rows.
    setTiles({DashTile::pomodoro, DashTile::launcher, DashTile::tasks, DashTile::dayProgress, DashTile::today,
        DashTile::notes, DashTile::reminders, DashTile::quickToggles});
    EXPECT_EQ(view.cell(DashTile::pomodoro), pomodoro);
    EXPECT_EQ(view.cellFrames()[0][0], pomodoro->parentWidget());
    EXPECT_EQ(pomodoro->parentWidget()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_TRUE(tasks.isNull()) << "a new cell in the other row";
    EXPECT_TRUE(today.isNull());
    EXPECT_NE(view.cell(DashTile::tasks), nullptr);
    EXPECT_NE(view.cell(DashTile::today), nullptr);
}

TEST_F(DashboardViewTest, AStoredListWithUnknownDuplicateAndMissingTilesShowsTheNormalisedEight)
{
    defaults.setValue(QStringLiteral("dashboardTiles"),
        QJsonArray::fromStringList(
            {QStringLiteral("music"), QStringLiteral("bogus"), QStringLiteral("music"), QStringLiteral("shelf")}));
    AppSettings stored(defaults, login);
    DashboardModels m {stored, clock, opener};
    DashboardView view(m, state);
    dashtest::show(view, QSize(803, 301));
    const QList<DashTile> expected {DashTile::music, DashTile::shelf, DashTile::today, DashTile::launcher,
        DashTile::pomodoro, DashTile::dayProgress, DashTile::tasks, DashTile::notes};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(
            view.cellFrames()[i / 4][i % 4]->objectName(), QStringLiteral("cell:") + DashTiles::rawValue(expected[i]));
}

TEST_F(DashboardViewTest, HeaderShowsTodaysDate)
{
    QWidget panel;
    auto *view = new DashboardView(models(), state, &panel);
    Q_UNUSED(view);
    dashtest::show(panel, QSize(803, 301));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Tuesday, Dec 8"));
    panel.hide();
    clock.advanceSeconds(24 * 3600);
    panel.show();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Wednesday, Dec 9"));
}

// Every page writes dates and relative times through one helper, in the order and words of the
// process's locale: both headers, the Reminders page's due dates, the short relative times (the
// focus targets, the notes cell) and the named ones (Settings' last check). C, which names no
// language, reads as US English: "1 minute ago", never ICU's root "1 minutes ago".
TEST_F(DashboardViewTest, DatesAndRelativeTimesComeFromOneHelperInEachLocale)
{
    const struct
    {
        QLocale locale;
        QString header;
        QString due;
        QString shortMinute;
        QString namedMinute;
        QString namedDay;
    } cases[] = {
        {QLocale::c(), QStringLiteral("Tuesday, Dec 8"), QStringLiteral("Dec 16, 2026"), QStringLiteral("1 min. ago"),
            QStringLiteral("1 minute ago"), QStringLiteral("yesterday")},
        {QLocale(QStringLiteral("en_US")), QStringLiteral("Tuesday, Dec 8"), QStringLiteral("Dec 16, 2026"),
            QStringLiteral("1 min. ago"), QStringLiteral("1 minute ago"), QStringLiteral("yesterday")},
        {QLocale(QStringLiteral("en_GB")), QStringLiteral("Tuesday, 8 Dec"), QStringLiteral("16 Dec 2026"),
            QStringLiteral("1 min ago"), QStringLiteral("1 minute ago"), QStringLiteral("yesterday")},
        {QLocale(QStringLiteral("de_DE")), QStringLiteral("Dienstag, 8. Dez."), QStringLiteral("16. Dez. 2026"),
            QStringLiteral("vor 1 Min."), QStringLiteral("vor 1 Minute"), QStringLiteral("gestern")},
    };
    LocaleDates::setLocaleForTesting(QString()); // the process's locale, as the app runs
    const QLocale before;
    const QDateTime now = clock.now();
    DashboardView view(models(), state);
    CalendarReminder later;
    later.due = QDateTime(QDate(2026, 12, 16), QTime(9, 24));
    CalendarReminder overdue;
    overdue.due = QDateTime(QDate(2026, 11, 30), QTime(9, 24));
    for (const auto &c : cases) {
        QLocale::setDefault(c.locale);
        const std::string name = c.locale.name().toStdString();
        EXPECT_EQ(view.subtitle(), c.header) << name;
        EXPECT_EQ(TodayView::subtitle({}, now), c.header + QStringLiteral(" \u00b7 nothing more today")) << name;
        EXPECT_EQ(ReminderRow::dueText(later, now), c.due) << name;
        EXPECT_EQ(ReminderRow::dueText(overdue, now),
            QStringLiteral("Overdue \u00b7 ") + LocaleDates::abbreviatedDate(*overdue.due))
            << name;
        EXPECT_EQ(FocusCandidates::reminder(QStringLiteral("r"), QStringLiteral("Call"), later.due->date(), now.date())
                      .target.subtitle,
            QStringLiteral("Reminder \u00b7 due ") + c.due)
            << name;
        EXPECT_EQ(
            FocusCandidates::task(QStringLiteral("t"), QStringLiteral("Write"), now.addSecs(-60), now).target.subtitle,
            QStringLiteral("Task \u00b7 added ") + c.shortMinute)
            << name;
        EXPECT_EQ(LocaleDates::relative(now.addSecs(-60), now), c.shortMinute) << name;
        EXPECT_EQ(LocaleDates::relative(now.addSecs(-60), now, LocaleDates::RelativeStyle::namedWide), c.namedMinute)
            << name;
        EXPECT_EQ(LocaleDates::relative(now.addDays(-1), now, LocaleDates::RelativeStyle::namedWide), c.namedDay)
            << name;
    }
    QLocale::setDefault(before);
}

TEST_F(DashboardViewTest, ViewersStayBalancedAcrossToolSwitchesAndCollapses)
{
    setTiles({DashTile::systemStats, DashTile::devServers, DashTile::music, DashTile::shelf, DashTile::today,
        DashTile::tasks, DashTile::notes, DashTile::pomodoro});
    settings.setEnabled(Tab::stats, true);
    DashboardModels m = withMonitors();
    ToolPages::registerPage(
        Tab::dashboard, [m](NotchState &s, QWidget *parent) -> QWidget * { return new DashboardView(m, s, parent); });
    QWidget panel;
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    const ShellActions shell;
    auto *expanded = new ExpandedView(state, settings, shell, &panel);
    expanded->resize(900, 380);
    EXPECT_EQ(stats.watchers(), 0) << "nothing on screen yet";

    panel.show();
    QApplication::processEvents();
    EXPECT_EQ(stats.watchers(), 1);
    EXPECT_EQ(servers.watchers(), 1);
    EXPECT_TRUE(stats.isSampling());

    panel.hide(); // the panel collapses
    EXPECT_EQ(stats.watchers(), 0);
    EXPECT_EQ(servers.watchers(), 0);
    EXPECT_FALSE(stats.isSampling());
    EXPECT_FALSE(servers.isPolling());

    panel.show();
    EXPECT_EQ(stats.watchers(), 1);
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
    EXPECT_EQ(servers.watchers(), 1);
    // Collapsing hides the panel; the closed panel's views are dropped afterwards.
    panel.hide();
    delete expanded;
    EXPECT_EQ(stats.watchers(), 0);
    EXPECT_EQ(servers.watchers(), 0);
    ToolPages::registerPage(Tab::dashboard, {});
}

} // namespace
