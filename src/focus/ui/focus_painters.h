#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing shared by the focus tool's columns. Each takes a painter, so tests render into images.
namespace FocusPaint {

// Ring of `ticks` marks with the progress arc from twelve o'clock, clockwise, and a knob.
void dialRing(QPainter &p, const QRectF &frame, double progress, const QColor &color, double lineWidth, int ticks);
// A row of session blocks; returns its size. The finished ones are filled.
QSizeF sessionBlocks(QPainter *p, const QPointF &topLeft, int completed, int maxBlocks, const QColor &color,
    double height, double width);
// A title over a secondary line, both elided to the rect's width, vertically centred.
void titleSubtitle(QPainter &p, const QRectF &rect, const QString &title, const QString &subtitle);
// A single line of text, elided, vertically centred.
void text(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
// Row background: a highlight fill and a hairline at the bottom.
void rowBackground(QPainter &p, const QRectF &rect, bool highlighted, bool hovered, bool separator);

[[nodiscard]] const QFont &titleFont();
[[nodiscard]] const QFont &subtitleFont();
[[nodiscard]] QFont dialFont();

} // namespace FocusPaint
