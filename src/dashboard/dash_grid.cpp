/*
 * Turns the dashboard's area and the number of tiles per row into rectangles for cells and
 * hairlines. layout() takes its cell size from cellSize(), and everything is computed from the
 * arguments, with no state kept.
 */
#include "dashboard/dash_grid.h"

#include <algorithm>

namespace DashGrid {

QSizeF cellSize(const QSizeF &area)
{
    return {std::max((area.width() - (kColumns - 1) * kHairline) / kColumns, 0.0),
        std::max((area.height() - kHairline) / 2, 0.0)};
}

QRectF contentRect(const QSizeF &cell)
{
    return {
        kMarginH, kMarginV, std::max(cell.width() - 2 * kMarginH, 0.0), std::max(cell.height() - 2 * kMarginV, 0.0)};
}

QList<QList<DashTile>> rows(const QList<DashTile> &tiles)
{
    return {tiles.mid(0, kColumns), tiles.mid(kColumns, kColumns)};
}

Layout layout(const QSizeF &area, int firstRow, int secondRow)
{
    Layout out;
    out.cell = cellSize(area);
    const double w = out.cell.width();
    const double h = out.cell.height();
    // Counts outside 0 to 4 are pulled into range, so a row never gets more cells than the area
    // was divided for.
    const int counts[2] = {std::clamp(firstRow, 0, kColumns), std::clamp(secondRow, 0, kColumns)};
    for (int r = 0; r < 2; ++r) {
        const int k = counts[r];
        const double rowWidth = k > 0 ? k * w + (k - 1) * kHairline : 0;
        const double left = (area.width() - rowWidth) / 2;
        const double top = r * (h + kHairline);
        QList<QRectF> row;
        for (int i = 0; i < k; ++i) {
            // In an area 403 wide a cell is 100 wide. Two cells take 201, so they start at 101 and
            // 202 with the hairline at 201.
            const double x = left + i * (w + kHairline);
            if (i > 0)
                out.verticalLines << QRectF(x - kHairline, top, kHairline, h);
            row << QRectF(x, top, w, h);
        }
        out.cells << row;
    }
    out.horizontalLine = QRectF(0, h, std::max(area.width(), 0.0), kHairline);
    return out;
}

} // namespace DashGrid
