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

// The flat collapsed fill, or the open panel's gradient (or glass) with its rim, glow and shadow.
void paintShell(QPainter &p, const QRectF &rect, double radius, bool elevated, bool glass = false,
    GlassTone tone = GlassTone::dark);

} // namespace ShellPainting
