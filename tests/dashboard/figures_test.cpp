// Every figure of every dashboard cell shows whole at every width the open panel can have, with
// the longest values it shows: the texts beside a figure give way instead.
#include "dash_fixture.h"

#include "support/panel_font.h"

#include "app/ui/expanded_view.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "components/tool_pages.h"
#include "core/dash_tile.h"
#include "core/shell_actions.h"
#include "dashboard/ui/cells.h"
#include "dashboard/ui/dashboard_view.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/sound/recording_sound_player.h"

#include <QApplication>
#include <QSet>

namespace {

// The figures a cell shows, each with the longest text it can take (none: the text it has).
struct Figure
{
    TextLine *line;
    const char *longest;
};

QList<Figure> figuresOf(QWidget *cell)
{
    using namespace Dashboard;
    QList<Figure> out;
    for (SectionTitle *title : cell->findChildren<SectionTitle *>())
        out.append({title->titleLine(), nullptr});
    if (auto *ai = qobject_cast<AIUsageCell *>(cell))
        out << Figure {ai->tokens(), "999.99M"} << Figure {ai->cost(), "$999.99"};
    if (auto *pomodoro = qobject_cast<PomodoroCell *>(cell))
        out << Figure {pomodoro->time(), "88:88"};
    if (auto *day = qobject_cast<DayProgressCell *>(cell))
        out << Figure {day->amount(), "88h 88m"} << Figure {day->mileage()->distance(), "999.9 km"};
    if (auto *stats = qobject_cast<SystemStatsCell *>(cell))
        for (Meter *meter : {stats->cpu(), stats->memory(), stats->third()})
            out << Figure {meter->percent(), "100%"};
    if (auto *screen = qobject_cast<ScreenTimeCell *>(cell))
        out << Figure {screen->total(), "88h 88m"};
    if (auto *tasks = qobject_cast<TasksCell *>(cell))
        out << Figure {tasks->count(), "88 open"};
    if (auto *shelf = qobject_cast<Dashboard::ShelfCell *>(cell))
        out << Figure {shelf->count(), "30"};
    if (auto *servers = qobject_cast<DevServersCell *>(cell))
        out << Figure {servers->count(), "88"};
    return out;
}

class DashboardFigures : public dashtest::World
{
protected:
    DashboardFigures() { notifier.registerCategories(); }
    void SetUp() override
    {
        if (const auto why = panelfont::missing())
            GTEST_SKIP() << *why;
    }

    FakeUserNotifier userNotifier;
    RecordingSoundPlayer sound;
    PomodoroNotifier notifier {userNotifier, settings};
    PomodoroModel pomodoro {{clock, settings, center, notifier, sound, history}};
};

void settleLayouts()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
    }
}

// Where a widget stands across the open panel.
int xIn(const QWidget *w, const QWidget *panel)
{
    return w->mapTo(panel, QPoint()).x();
}

// The figures set with monospaced digits keep their width while they change and keep their
// number of digits, so what stands beside them holds still: the Pomodoro cell's tag as its time
// counts down second by second, Day Progress's label as its amount counts down minute by minute,
// and the words beside the other figures as their values change. In the narrowest open panel,
// where the figures are drawn smaller, and in the widest.
TEST_F(DashboardFigures, WhatStandsBesideAFigureHoldsStillAsItChanges)
{
    using namespace Dashboard;
    settings.setDashboardTiles({DashTile::pomodoro, DashTile::dayProgress, DashTile::aiUsage, DashTile::systemStats,
        DashTile::screenTime, DashTile::devServers, DashTile::shelf, DashTile::today});
    DashboardModels m = models();
    m.pomodoro = &pomodoro;
    ToolPages::registerPage(
        Tab::dashboard, [m](NotchState &s, QWidget *parent) -> QWidget * { return new DashboardView(m, s, parent); });
    for (const int width : {760, 1040}) {
        SCOPED_TRACE(testing::Message() << "panel " << width << " px");
        clock.setWallTime(QDateTime(QDate(2026, 12, 8), QTime(12, 1)));
        QWidget panel;
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        const ShellActions shell;
        auto *expanded = new ExpandedView(state, settings, shell, &panel);
        expanded->resize(width, 340);
        panel.resize(width, 340);
        panel.show();
        settleLayouts();
        auto *view = panel.findChild<DashboardView *>();
        ASSERT_TRUE(view);
        auto *pomodoroCell = qobject_cast<PomodoroCell *>(view->cell(DashTile::pomodoro));
        auto *day = qobject_cast<DayProgressCell *>(view->cell(DashTile::dayProgress));
        auto *ai = qobject_cast<AIUsageCell *>(view->cell(DashTile::aiUsage));
        auto *stats = qobject_cast<SystemStatsCell *>(view->cell(DashTile::systemStats));
        ASSERT_TRUE(pomodoroCell && day && ai && stats);

        // The running timer and the workday, tick by tick.
        pomodoro.start(25, PomodoroModel::Phase::focus);
        QList<int> tagAt, labelAt;
        QStringList times, amounts;
        for (int tick = 0; tick < 16; ++tick) {
            clock.advance(1000);
            if (tick % 4 == 0)
                clock.advance(59'000); // a minute more for the day's amount
            settleLayouts();
            ASSERT_TRUE(pomodoroCell->tag()->isVisibleTo(&panel));
            ASSERT_TRUE(day->label()->isVisibleTo(&panel));
            times << pomodoroCell->time()->text();
            amounts << day->amount()->text();
            tagAt << xIn(pomodoroCell->tag(), &panel);
            labelAt << xIn(day->label(), &panel);
        }
        pomodoro.stop();
        times.removeDuplicates();
        amounts.removeDuplicates();
        ASSERT_GE(times.size(), 8) << times.join(QLatin1Char(' ')).toStdString();
        ASSERT_GE(amounts.size(), 3) << amounts.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(QSet<int>(tagAt.cbegin(), tagAt.cend()).size(), 1)
            << "the WORK tag moved as " << times.join(QLatin1Char(' ')).toStdString() << " counted down";
        EXPECT_EQ(QSet<int>(labelAt.cbegin(), labelAt.cend()).size(), 1)
            << "the label moved as " << amounts.join(QLatin1Char(' ')).toStdString() << " counted down";

        // The other figures through values of one number of digits each: the figure, what is
        // watched (the word after it, or the figure's own left edge where it stands at the row's
        // end), and the values.
        struct Case
        {
            const char *name;
            TextLine *figure;
            QWidget *watched;
            QStringList values;
        };
        const QList<Case> cases = {
            {"distance", day->mileage()->distance(), day->mileage()->cursorWord(),
                {QStringLiteral("111 m"), QStringLiteral("850 m"), QStringLiteral("404 m")}},
            {"tokens", ai->tokens(), ai->todayLine(),
                {QStringLiteral("11.1k"), QStringLiteral("48.0k"), QStringLiteral("20.5k")}},
            {"meter", stats->cpu()->percent(), stats->cpu()->percent(),
                {QStringLiteral("11%"), QStringLiteral("48%"), QStringLiteral("90%")}},
        };
        for (const Case &c : cases) {
            QList<int> at;
            for (const QString &value : c.values) {
                c.figure->setText(value);
                settleLayouts();
                ASSERT_TRUE(c.watched->isVisibleTo(&panel)) << c.name;
                at << xIn(c.watched, &panel);
            }
            EXPECT_EQ(QSet<int>(at.cbegin(), at.cend()).size(), 1) << c.name << " moved what stands beside it";
        }
        // The working hours at the title's end, as the workday moves by whole hours.
        QList<int> hoursAt;
        for (const int start : {7, 8, 9}) {
            settings.setWorkdayStartMinutes(start * 60);
            settings.setWorkdayEndMinutes((start + 9) * 60);
            settleLayouts();
            ASSERT_TRUE(day->window()->isVisibleTo(&panel));
            hoursAt << xIn(day->window(), &panel);
        }
        EXPECT_EQ(QSet<int>(hoursAt.cbegin(), hoursAt.cend()).size(), 1) << "the working hours moved";
        settings.setWorkdayStartMinutes(540);
        settings.setWorkdayEndMinutes(1080);
    }
}

// The two layouts between them hold all fourteen cells.
TEST_F(DashboardFigures, NoFigureIsCutAtAnyPanelWidth)
{
    const QList<DashTile> &all = DashTiles::all();
    ASSERT_EQ(all.size(), 14);
    const QList<QList<DashTile>> layouts = {all.mid(0, 8), all.mid(6, 8)};
    for (const QList<DashTile> &tiles : layouts) {
        settings.setDashboardTiles(tiles);
        const DashboardModels m = models();
        ToolPages::registerPage(Tab::dashboard,
            [m](NotchState &s, QWidget *parent) -> QWidget * { return new DashboardView(m, s, parent); });
        QWidget panel;
        panel.setAttribute(Qt::WA_DontShowOnScreen);
        const ShellActions shell;
        auto *expanded = new ExpandedView(state, settings, shell, &panel);
        expanded->resize(760, 340);
        panel.show();
        QApplication::processEvents();
        auto *view = panel.findChild<DashboardView *>();
        ASSERT_TRUE(view);
        QList<QPair<QWidget *, QList<Figure>>> cells;
        for (DashTile tile : tiles) {
            QWidget *cell = view->cell(tile);
            ASSERT_TRUE(cell) << DashTiles::rawValue(tile).toStdString();
            QList<Figure> figures = figuresOf(cell);
            for (const Figure &f : figures)
                if (f.longest)
                    f.line->setText(QString::fromUtf8(f.longest));
            cells.append({cell, figures});
        }
        // From the narrowest open panel (0.66 of a small screen) to the widest.
        int narrowest = 0;
        for (int width = 760; width <= 1040; ++width) {
            expanded->resize(width, 340);
            for (int settle = 0; settle < 3; ++settle)
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (width == 760)
                narrowest = cells.first().first->width();
            if (width == 1040) {
                EXPECT_GT(cells.first().first->width(), narrowest + 60) << "the cells widen with the panel";
            }
            for (const auto &[cell, figures] : cells) {
                for (const Figure &f : figures) {
                    SCOPED_TRACE(testing::Message() << "panel " << width << " px, " << cell->metaObject()->className()
                                                    << ", \"" << f.line->text().toStdString() << "\"");
                    if (f.line->text().isEmpty() || !f.line->isVisibleTo(cell))
                        continue; // a count with nothing to count
                    ASSERT_EQ(f.line->shownLines(), QStringList {f.line->text()})
                        << "elided in a cell " << cell->width() << " px wide";
                    const QRect inCell(f.line->mapTo(cell, QPoint()), f.line->size());
                    ASSERT_TRUE(cell->rect().contains(inCell)) << "cut by the cell's edge";
                }
            }
        }
    }
}

} // namespace
