#pragma once

#include "core/dash_tile.h"
#include "dashboard/ui/dashboard_models.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class NotchState;
class PanelHeaderBinding;
class SymbolsGiveWay;

// The first tool of the panel: the user's eight tiles in two rows of four, split by hairlines.
// The cells are laid out by the grid arithmetic on every resize. A cell is kept while its tile
// stays in its row, so a tile moved within the row keeps its state; a tile that enters a row
// gets a new cell.
class DashboardView final : public QWidget
{
    Q_OBJECT
public:
    DashboardView(DashboardModels models, NotchState &state, QWidget *parent = nullptr);
    ~DashboardView() override;

    // The frames of the cells shown, row by row (each clips its cell).
    [[nodiscard]] QList<QList<QWidget *>> cellFrames() const;
    // The cell view inside a frame.
    [[nodiscard]] static QWidget *cellIn(QWidget *frame);
    [[nodiscard]] QWidget *cell(DashTile tile) const;
    [[nodiscard]] QString subtitle() const;

    // The view of one tile, without frame or margins.
    [[nodiscard]] static QWidget *makeCell(DashTile tile, const DashboardModels &models, NotchState &state);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void place();

    DashboardModels m_models;
    QPointer<NotchState> m_state;
    PanelHeaderBinding *m_header;
    // Per row, the frame of each tile shown there.
    QList<QList<QPair<DashTile, QWidget *>>> m_rows;
    // The icons and glyphs that give way across all the tiles together: the two rows are one
    // design, so a title in either row shows its icon only where every title does.
    SymbolsGiveWay *m_symbols = nullptr;
};
