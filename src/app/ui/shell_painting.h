#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Drawing of the notch shell and the small indicators beside the collapsed notch.
namespace ShellPainting {

// A rectangle with square top corners and rounded lower corners.
[[nodiscard]] QPainterPath shellPath(const QRectF &rect, double bottomRadius);

// The flat collapsed fill, or the open panel's gradient (or glass) with its rim, glow and shadow.
void paintShell(QPainter &p, const QRectF &rect, double radius, bool elevated, bool glass = false);

// A circular progress ring (progress clamped to 0..1), starting at 12 o'clock.
void paintRing(QPainter &p, const QRectF &rect, double progress, double lineWidth, const QColor &tint);
// A thin capsule bar filled to progress.
void paintThinBar(QPainter &p, const QRectF &rect, double progress, const QColor &color);

} // namespace ShellPainting
