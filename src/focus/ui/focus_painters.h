#pragma once

#include "components/layout_marks.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing shared by the focus tool's columns. Each takes a painter, so tests render into images.
namespace FocusPaint {

// A subtitle as drawn in a width: first drawn smaller, down to minimumScale of its size; then
// its first pieces give way whole ("Event · "), so the time it ends with stays; then that last
// piece keeps the words that fit, each figure with what is written onto it ("9:00 AM…"); where
// not even one of them fits, its first piece is cut. cutFrom: the text cut with "…", if any.
struct FittedLine
{
    QString text;
    QFont font;
    QString cutFrom;
};
[[nodiscard]] FittedLine fitSubtitle(const QString &subtitle, double width, double minimumScale = 1.0);

// A title over a secondary line, one line each, vertically centred for the lines drawn: the
// title cut with "…", the subtitle fitted as fitSubtitle() does. A cut is noted as the "title"
// or "subtitle" part.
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
