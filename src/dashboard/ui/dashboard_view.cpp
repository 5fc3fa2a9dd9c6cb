/*
 * Turns the tile list in the settings into two rows of framed cells and paints the dividers
 * between them. A change of that list runs rebuild(), which reconciles the frames with the new
 * rows, then places them and asks for a repaint. Placement and painting each compute the grid from
 * the view's size and the two row lengths, so m_rows is the state they share. Data reaches a cell
 * through the models handed over at its creation; after that the view only moves the cell's frame
 * or deletes it.
 */
#include "dashboard/ui/dashboard_view.h"

#include "agents/ai_usage_model.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/static_labels.h"
#include "core/app_settings.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "core/wrapped_history.h"
#include "dashboard/dash_grid.h"
#include "dashboard/ui/cell_kit.h"
#include "dashboard/ui/cells.h"
#include "focus/pomodoro_model.h"
#include "insights/mileage.h"
#include "insights/mileage_card.h"
#include "insights/screen_time.h"
#include "insights/ui/mileage_share.h"
#include "media/media_controller.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/paths/app_paths.h"
#include "shelf/shelf_store.h"
#include "today/calendar_service.h"
#include "today/notes_store.h"
#include "today/reminders_service.h"
#include "today/task_store.h"
#include "tools/dev_server_monitor.h"
#include "tools/launcher_model.h"
#include "tools/quick_toggles.h"
#include "tools/system_stats_monitor.h"

#include <QLayout>
#include <QPainter>

namespace {

// A cell's frame: its content sits inside the margins and nothing draws past its edges.
class CellFrame final : public QWidget
{
public:
    // Takes ownership of the content by becoming its parent. Qt clips a child to its parent, which
    // is what keeps the drawing inside the frame.
    CellFrame(QWidget *content, QWidget *parent)
        : QWidget(parent)
        , m_content(content)
    {
        content->setParent(this);
    }
    [[nodiscard]] QWidget *content() const { return m_content; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        QRect content = DashGrid::contentRect(QSizeF(size())).toRect();
        // Content that may run on to the cell's edge gets the trailing padding too, which its
        // column keeps as a margin.
        if (Dashboard::runsToEdge(m_content) && !content.isEmpty()) {
            // QRect::right() is the last column inside the rectangle, hence the 1. In a frame 200
            // wide whose content ends at column 187 the padding is 200 - 1 - 187 = 12: the content
            // then reaches column 199, while the margin of 12 keeps its column at the old width.
            const int padding = std::max(0, width() - 1 - content.right());
            content.setRight(content.right() + padding);
            if (QLayout *column = m_content->layout())
                column->setContentsMargins(0, 0, padding, 0);
        }
        m_content->setGeometry(content);
    }

private:
    QWidget *m_content;
};

} // namespace

// The cell comes back without a parent, so the caller must give it one or delete it; rebuild()
// does so by wrapping it in a frame.
QWidget *DashboardView::makeCell(DashTile tile, const DashboardModels &models, NotchState &state)
{
    using namespace Dashboard;
    switch (tile) {
    case DashTile::today:
        return new TodayCell(models);
    case DashTile::launcher:
        return new LauncherCell(models);
    case DashTile::pomodoro:
        return new PomodoroCell(models);
    case DashTile::dayProgress:
        return new DayProgressCell(models, state);
    case DashTile::tasks:
        return new TasksCell(models);
    case DashTile::notes:
        return new NotesCell(models, state);
    case DashTile::reminders:
        return new RemindersCell(models);
    case DashTile::quickToggles:
        return new QuickTogglesCell(models, state);
    case DashTile::music:
        return new MusicCell(models);
    case DashTile::aiUsage:
        return new AIUsageCell(models);
    case DashTile::systemStats:
        return new SystemStatsCell(models);
    case DashTile::shelf:
        return new ShelfCell(models);
    case DashTile::screenTime:
        return new ScreenTimeCell(models);
    case DashTile::devServers:
        return new DevServersCell(models);
    }
    return nullptr;
}

DashboardView::DashboardView(DashboardModels models, NotchState &state, QWidget *parent)
    : QWidget(parent)
    , m_models(std::move(models))
    , m_state(&state)
    , m_header(new PanelHeaderBinding(this, state, subtitle()))
{
    setObjectName(QStringLiteral("dashboardView"));
    // Both rows must exist, though empty, before rebuild() indexes them, and m_symbols must be set
    // because rebuild() registers each new frame with it.
    m_rows = {{}, {}};
    m_symbols = new SymbolsGiveWay(this);
    connect(&m_models.settings, &AppSettings::dashboardTilesChanged, this, &DashboardView::rebuild);
    rebuild();
}

// A deleted child leaves its parent's list, so QWidget's own teardown does not delete these frames
// again.
DashboardView::~DashboardView()
{
    // The cells first, while the grid they give way with is still there.
    for (auto &row : m_rows)
        for (auto &pair : row)
            delete std::exchange(pair.second, nullptr);
}

QString DashboardView::subtitle() const
{
    return LocaleDates::headerDate(m_models.clock.now());
}

void DashboardView::showEvent(QShowEvent *event)
{
    // The date follows the day each time the dashboard is shown.
    m_header->setSubtitle(subtitle());
    QWidget::showEvent(event);
}

void DashboardView::rebuild()
{
    const QList<QList<DashTile>> rows = DashGrid::rows(m_models.settings.dashboardTiles());
    for (int r = 0; r < 2; ++r) {
        QList<QPair<DashTile, QWidget *>> next;
        QList<QPair<DashTile, QWidget *>> &current = m_rows[r];
        for (DashTile tile : rows[r]) {
            QWidget *frame = nullptr;
            // A reused frame is taken out of the old row by nulling its entry, so whatever is
            // still set after the loop is surplus. Going from tasks, notes, shelf to notes, tasks,
            // music keeps two frames, creates music and deletes shelf.
            for (auto &pair : current) {
                if (pair.first == tile && pair.second) {
                    frame = std::exchange(pair.second, nullptr);
                    break;
                }
            }
            if (!frame) {
                frame = new CellFrame(makeCell(tile, m_models, *m_state), this);
                frame->setObjectName(QStringLiteral("cell:") + DashTiles::rawValue(tile));
                m_symbols->cover(frame);
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                frame->show();
            }
            next.append({tile, frame});
        }
        // Cells whose tile left the row go with it.
        for (auto &pair : current)
            delete pair.second;
        current = next;
    }
    // A new tile list brings no resize event, so the frames are placed here, and the dividers are
    // repainted because they depend on the row lengths.
    place();
    update();
}

void DashboardView::place()
{
    const DashGrid::Layout layout = DashGrid::layout(QSizeF(size()), int(m_rows[0].size()), int(m_rows[1].size()));
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < m_rows[r].size(); ++i)
            m_rows[r][i].second->setGeometry(layout.cells[r][i].toRect());
}

void DashboardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void DashboardView::paintEvent(QPaintEvent *)
{
    // Uses the same inputs as place(), so the lines fall where the cells were laid out.
    const DashGrid::Layout layout = DashGrid::layout(QSizeF(size()), int(m_rows[0].size()), int(m_rows[1].size()));
    QPainter p(this);
    for (const QRectF &line : layout.verticalLines)
        p.fillRect(line.toRect(), NotchTheme::divider());
    p.fillRect(layout.horizontalLine.toRect(), NotchTheme::divider());
}

// The view keeps ownership: a later rebuild may delete a frame returned here.
QList<QList<QWidget *>> DashboardView::cellFrames() const
{
    QList<QList<QWidget *>> out;
    for (const auto &row : m_rows) {
        QList<QWidget *> frames;
        for (const auto &pair : row)
            frames << pair.second;
        out << frames;
    }
    return out;
}

QWidget *DashboardView::cellIn(QWidget *frame)
{
    // Gives null for a null pointer or for a widget that is not a CellFrame.
    auto *f = dynamic_cast<CellFrame *>(frame);
    return f ? f->content() : nullptr;
}

// Searches the upper row first and gives null when the tile is not shown.
QWidget *DashboardView::cell(DashTile tile) const
{
    for (const auto &row : m_rows)
        for (const auto &pair : row)
            if (pair.first == tile)
                return cellIn(pair.second);
    return nullptr;
}
