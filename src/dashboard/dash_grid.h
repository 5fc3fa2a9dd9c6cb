#pragma once

#include "core/dash_tile.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

// The dashboard's arithmetic: two rows of four equal cells split by 1-point hairlines, each
// cell with side margins of 14 and top and bottom margins of 11. No size ever goes negative,
// however small the area.
namespace DashGrid {

inline constexpr int kColumns = 4;
inline constexpr double kHairline = 1;
inline constexpr double kMarginH = 14;
inline constexpr double kMarginV = 11;

// w = max((W − 3) / 4, 0), h = max((H − 1) / 2, 0).
[[nodiscard]] QSizeF cellSize(const QSizeF &area);
// The content rectangle inside a cell of that size, relative to the cell.
[[nodiscard]] QRectF contentRect(const QSizeF &cell);

// The tiles of each row: the first four, then at most four more; later tiles are not shown.
[[nodiscard]] QList<QList<DashTile>> rows(const QList<DashTile> &tiles);

struct Layout
{
    QSizeF cell;
    // Per row, the frame of each cell in the area, left to right.
    QList<QList<QRectF>> cells;
    // The vertical hairlines between cells of a row, and the one across the whole width.
    QList<QRectF> verticalLines;
    QRectF horizontalLine;
};

// A row of k cells is k·w + (k − 1) wide and centred; a row without tiles keeps its height.
[[nodiscard]] Layout layout(const QSizeF &area, int firstRow, int secondRow);

} // namespace DashGrid
