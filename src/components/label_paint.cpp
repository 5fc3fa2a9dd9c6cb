#include "components/label_paint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace LabelPaint {
int ceilInt(double v)
{
    return int(std::ceil(v));
}

void drawElided(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment alignment, const QString &part)
{
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, int(alignment) | Qt::TextSingleLine,
        LayoutMarks::elided(p.device(), text, fm, Qt::ElideRight, rect.width(), part));
}
} // namespace LabelPaint
