#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Small painting steps the kit's labels share.
namespace LabelPaint {
[[nodiscard]] int ceilInt(double v);
void drawElided(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment alignment);
} // namespace LabelPaint
