#include "focus/ui/focus_painters.h"

#include "components/notch_theme.h"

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

void dialRing(QPainter &p, const QRectF &frame, double progress, const QColor &color, double lineWidth, int ticks)
{
    const double pr = std::clamp(progress, 0.0, 1.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = frame.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    QPen track(NotchTheme::withOpacity(NotchTheme::label(), 0.08), lineWidth);
    p.setPen(track);
    p.drawEllipse(ring);

    // Tick marks inside the ring; the passed ones take the colour.
    const QPointF c = frame.center();
    const double outer = ring.width() / 2 - lineWidth / 2 - 4;
    for (int i = 0; i < ticks; ++i) {
        const bool major = i % 5 == 0;
        const double len = major ? 7 : 4;
        const double a = (static_cast<double>(i) / ticks) * 2 * M_PI - M_PI / 2;
        const QPointF dir(std::cos(a), std::sin(a));
        const bool lit = static_cast<double>(i) / ticks < pr;
        p.setPen(QPen(lit ? NotchTheme::withOpacity(color, 0.9) : NotchTheme::withOpacity(NotchTheme::label(), 0.18),
            major ? 1.6 : 1.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + dir * outer, c + dir * (outer - len));
    }

    if (pr > 0) {
        QPen arc(color, lineWidth, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(ring, 90 * 16, -static_cast<int>(std::round(pr * 360 * 16)));
        const double a = pr * 2 * M_PI - M_PI / 2;
        const QPointF knob = c + QPointF(std::cos(a), std::sin(a)) * (ring.width() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::label());
        p.drawEllipse(knob, lineWidth * 0.55, lineWidth * 0.55);
    }
    p.restore();
}

QSizeF sessionBlocks(
    QPainter *p, const QPointF &topLeft, int completed, int maxBlocks, const QColor &color, double height, double width)
{
    const int slotCount = std::max(1, maxBlocks);
    const double gap = 3;
    const QSizeF size(slotCount * width + (slotCount - 1) * gap, height);
    if (!p)
        return size;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    for (int i = 0; i < slotCount; ++i) {
        const QRectF r(topLeft.x() + i * (width + gap), topLeft.y(), width, height);
        p->setBrush(i < completed ? color : NotchTheme::withOpacity(NotchTheme::label(), 0.12));
        p->drawRoundedRect(r, 3, 3);
    }
    p->restore();
    return size;
}

void text(
    QPainter &p, const QRectF &rect, const QString &t, const QFont &font, const QColor &color, Qt::Alignment align)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    p.drawText(rect, int(align) | Qt::TextSingleLine, fm.elidedText(t, Qt::ElideRight, rect.width()));
}

void titleSubtitle(QPainter &p, const QRectF &rect, const QString &title, const QString &subtitle)
{
    const QFontMetricsF tm(titleFont());
    const QFontMetricsF sm(subtitleFont());
    const double spacing = 1;
    const double h = tm.height() + (subtitle.isEmpty() ? 0 : spacing + sm.height());
    double y = rect.top() + (rect.height() - h) / 2;
    text(p, QRectF(rect.left(), y, rect.width(), tm.height()), title, titleFont(), NotchTheme::label());
    if (!subtitle.isEmpty()) {
        y += tm.height() + spacing;
        text(p, QRectF(rect.left(), y, rect.width(), sm.height()), subtitle, subtitleFont(),
            NotchTheme::secondaryLabel());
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
