#include "app/ui/shell_painting.h"

#include "components/drop_shadow.h"
#include "components/glass_background.h"
#include "components/notch_theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ShellPainting {

QPainterPath shellPath(const QRectF &rect, double bottomRadius)
{
    const double r = std::clamp(bottomRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - r);
    path.quadTo(rect.right(), rect.bottom(), rect.right() - r, rect.bottom());
    path.lineTo(rect.left() + r, rect.bottom());
    path.quadTo(rect.left(), rect.bottom(), rect.left(), rect.bottom() - r);
    path.closeSubpath();
    return path;
}

bool covers(const QRectF &rect, double bottomRadius, const QRect &box)
{
    const QRectF b(box);
    if (b.isEmpty() || !rect.contains(b))
        return false;
    // The outline is convex and only its lower corners are round, each the quadratic curve of
    // shellPath: x = edge ± r·t², y = bottom − r·(1 − t)². The box lies inside when its two lower
    // corners lie above those curves, by half a pixel for the chords the rasteriser draws them
    // with. Worked out here: building the path costs more than the fill it saves.
    const double r = std::clamp(bottomRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const auto under = [&](double fromEdge) {
        if (fromEdge >= r)
            return true;
        const double t = std::sqrt(std::max(0.0, fromEdge) / r);
        return b.bottom() <= rect.bottom() - r * (1 - t) * (1 - t) - 0.5;
    };
    return under(b.left() - rect.left()) && under(rect.right() - b.right());
}

namespace {

// The open panel's fill: a dark vertical gradient and, over it, a faint glow rising towards
// the bottom edge.
QLinearGradient panelFill(const QRectF &rect)
{
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, NotchTheme::panelTop());
    fill.setColorAt(1, NotchTheme::panelBottom());
    return fill;
}

QLinearGradient panelGlow(const QRectF &rect)
{
    QLinearGradient glow(QPointF(rect.left(), rect.center().y()), rect.bottomLeft());
    glow.setColorAt(0, Qt::transparent);
    glow.setColorAt(1, QColor(255, 255, 255, static_cast<int>(255 * 0.05)));
    return glow;
}

// Half the rim's pen inside the outline, and a pixel for its antialiased edge.
constexpr double kRimReach = 0.7 + 1.0;

} // namespace

bool insideRim(const QRectF &rect, double bottomRadius, const QRect &box)
{
    const QRectF b(box);
    const QRectF inner = rect.adjusted(kRimReach, kRimReach, -kRimReach, -kRimReach);
    if (b.isEmpty() || !inner.contains(b))
        return false;
    // Each lower corner of the box must lie at least the rim's reach from the curve: taken
    // where the curve is that much nearer the side, and that much below it, no point of the
    // curve comes closer (it only falls towards the side).
    const double r = std::clamp(bottomRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    const auto clear = [&](double fromEdge) {
        const double along = fromEdge - kRimReach;
        if (along >= r)
            return b.bottom() <= rect.bottom() - kRimReach;
        const double t = std::sqrt(std::max(0.0, along) / r);
        return b.bottom() <= rect.bottom() - r * (1 - t) * (1 - t) - kRimReach;
    };
    return clear(b.left() - rect.left()) && clear(rect.right() - b.right());
}

void paintInterior(QPainter &p, const QRectF &rect, const QRect &box)
{
    p.fillRect(box, panelFill(rect));
    p.fillRect(box, panelGlow(rect));
}

void paintShell(QPainter &p, const QRectF &rect, double radius, bool elevated, bool glass, GlassTone tone)
{
    const QPainterPath path = shellPath(rect, radius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!elevated) {
        p.fillPath(path, NotchTheme::background());
        p.restore();
        return;
    }
    // Black at 0.55, radius 28, 14 down; blurred once per size.
    static DropShadow shadow({QColor::fromRgbF(0, 0, 0, 0.55f), 28, QPointF(0, 14)},
        [](const QRectF &r, double cornerRadius) { return shellPath(r, cornerRadius); });
    shadow.paint(p, rect, radius);
    p.setClipPath(path);
    if (glass) {
        // The glass's own upper corners lie above the screen edge and are clipped away.
        GlassPainter(radius, GlassMaterial::popover, tone).paint(p, rect.adjusted(0, -radius, 0, 0));
    } else {
        p.fillPath(path, panelFill(rect));
        p.fillPath(path, panelGlow(rect));
    }
    // Rim stroked inside the border.
    p.setPen(QPen(QColor(255, 255, 255, static_cast<int>(255 * 0.07)), 1.4));
    p.drawPath(path);
    p.restore();
}

} // namespace ShellPainting
