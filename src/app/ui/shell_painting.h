#pragma once

#include "components/glass_background.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Drawing of the notch shell.
namespace ShellPainting {

// A rectangle with square top corners and rounded lower corners.
[[nodiscard]] QPainterPath shellPath(const QRectF &rect, double bottomRadius);

// Whether the shell's outline covers every pixel of box, so a plain fill there draws what the
// outline's antialiased fill would.
[[nodiscard]] bool covers(const QRectF &rect, double bottomRadius, const QRect &box);

// Whether box lies inside the open panel clear of its rim (and its rounded corners), where the
// panel shows nothing but its fill: paintInterior there draws the very pixels paintShell would.
[[nodiscard]] bool insideRim(const QRectF &rect, double bottomRadius, const QRect &box);
// The open panel's gradient fill and glow (not glass) over box, for a box insideRim.
void paintInterior(QPainter &p, const QRectF &rect, const QRect &box);

// The flat collapsed fill, or the open panel's gradient (or glass) with its rim, glow and shadow.
void paintShell(QPainter &p, const QRectF &rect, double radius, bool elevated, bool glass = false,
    GlassTone tone = GlassTone::dark);

} // namespace ShellPainting
