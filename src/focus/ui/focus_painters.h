#pragma once

#include "components/layout_marks.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing shared by the focus tool's columns. Each takes a painter, so tests render into images.
namespace FocusPaint {

// A title over a secondary line, both elided to the rect's width, vertically centred; a cut is
// noted as the "title" or "subtitle" part. A subtitle too long for the width is first drawn
// smaller, down to subtitleMinimumScale of its size.
void titleSubtitle(
    QPainter &p, const QRectF &rect, const QString &title, const QString &subtitle, double subtitleMinimumScale = 1.0);
// A single line of text, elided, vertically centred; a cut is noted as `part` of the widget.
void text(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, const QString &part = LayoutMarks::kText);
// Row background: a highlight fill and a hairline at the bottom.
void rowBackground(QPainter &p, const QRectF &rect, bool highlighted, bool hovered, bool separator);

[[nodiscard]] const QFont &titleFont();
[[nodiscard]] const QFont &subtitleFont();
[[nodiscard]] QFont dialFont();

} // namespace FocusPaint
