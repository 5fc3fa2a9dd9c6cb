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

#include <QApplication>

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
    void SetUp() override
    {
        if (const auto why = panelfont::missing())
            GTEST_SKIP() << *why;
    }
};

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
