#include "focus/ui/focus_painters.h"

#include "components/notch_theme.h"
#include "components/text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace FocusPaint {

const QFont &titleFont()
{
    static const QFont f = NotchTheme::font(13, QFont::DemiBold);
    return f;
}

const QFont &subtitleFont()
{
    static const QFont f = NotchTheme::font(11, QFont::Normal);
    return f;
}

QFont dialFont()
{
    return NotchTheme::font(26, QFont::Bold);
}

void text(QPainter &p, const QRectF &rect, const QString &t, const QFont &font, const QColor &color,
    Qt::Alignment align, const QString &part)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    p.drawText(rect, int(align) | Qt::TextSingleLine,
        LayoutMarks::elided(p.device(), t, fm, Qt::ElideRight, rect.width(), part));
}

void titleSubtitle(
    QPainter &p, const QRectF &rect, const QString &title, const QString &subtitle, double subtitleMinimumScale)
{
    const QFontMetricsF tm(titleFont());
    const QFontMetricsF sm(subtitleFont());
    const double spacing = 1;
    const double h = tm.height() + (subtitle.isEmpty() ? 0 : spacing + sm.height());
    double y = rect.top() + (rect.height() - h) / 2;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    text(p, QRectF(rect.left(), y, rect.width(), tm.height()), title, titleFont(), NotchTheme::label(), left,
        QStringLiteral("title"));
    if (!subtitle.isEmpty()) {
        y += tm.height() + spacing;
        QFont font = subtitleFont();
        const double full = sm.horizontalAdvance(subtitle);
        if (full > rect.width() && subtitleMinimumScale < 1.0)
            font.setPixelSize(std::max(1, int(font.pixelSize() * std::max(subtitleMinimumScale, rect.width() / full))));
        // Its first pieces give way whole ("Event · 09:00 – 09:30 (30 min)"), so no time is read cut.
        const QString whole = wholePieces(subtitle, QStringLiteral(" \u00b7 "), QFontMetricsF(font), rect.width());
        text(p, QRectF(rect.left(), y, rect.width(), sm.height()), whole, font, NotchTheme::secondaryLabel(), left,
            QStringLiteral("subtitle"));
    }
}

void rowBackground(QPainter &p, const QRectF &rect, bool highlighted, bool hovered, bool separator)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (highlighted || hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::withOpacity(NotchTheme::label(), highlighted ? 0.1 : 0.06));
        p.drawRoundedRect(rect.adjusted(0, 1, 0, -1), 8, 8);
    }
    if (separator) {
        p.setPen(QPen(NotchTheme::hairline(), 1));
        p.drawLine(QPointF(rect.left() + 8, rect.bottom() - 0.5), QPointF(rect.right() - 8, rect.bottom() - 0.5));
    }
    p.restore();
}

} // namespace FocusPaint
