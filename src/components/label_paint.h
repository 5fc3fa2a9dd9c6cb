#pragma once

#include "components/layout_marks.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Small painting steps the kit's labels share.
namespace LabelPaint {
[[nodiscard]] int ceilInt(double v);
// One line cut with "…" when it does not fit; a cut is noted as `part` of the painted widget.
void drawElided(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment alignment, const QString &part = LayoutMarks::kText);
} // namespace LabelPaint
