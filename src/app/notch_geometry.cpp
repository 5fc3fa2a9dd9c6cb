/*
 * Works out where the simulated notch sits and derives the rectangles for the overlay's window and
 * hit tests. detect() gives the notch in fractional pixels, the NotchMetrics functions grow it
 * around its centre with the top edge kept, and callers apply pixelRect() last, so edges are
 * rounded once.
 */
#include "app/notch_geometry.h"

#include <algorithm>
#include <cmath>

std::optional<NotchGeometry> NotchGeometry::detect(const QList<ScreenInfo> &screens, int primaryIndex,
    bool simulateIfMissing, double simulatedWidth, double simulatedHeight)
{
    if (!simulateIfMissing || screens.isEmpty())
        return std::nullopt;
    const ScreenInfo &screen
        = primaryIndex >= 0 && primaryIndex < screens.size() ? screens.at(primaryIndex) : screens.first();
    // With simulatedHeight 32, a desktop panel reserving 40 px gives a notch 40 tall, while one
    // reserving 24 leaves it at 32.
    const double reservedTop = std::max(0, screen.available.top() - screen.frame.top());
    const double height = std::max(simulatedHeight, reservedTop);
    const double midX = screen.frame.x() + screen.frame.width() / 2.0;
    NotchGeometry g;
    g.screenName = screen.name;
    g.screenFrame = screen.frame;
    g.notchRect = QRectF(midX - simulatedWidth / 2.0, screen.frame.top(), simulatedWidth, height);
    g.isSimulated = true;
    return g;
}

namespace NotchMetrics {

QRect pixelRect(const QRectF &rect)
{
    const auto snap = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
    const int left = snap(rect.left());
    const int top = snap(rect.top());
    // The size is the difference of the snapped edges, not a rounded width: 627.5 to 812.5 becomes
    // 628 to 813, and rectangles that share an edge still meet.
    return QRect(left, top, snap(rect.left() + rect.width()) - left, snap(rect.top() + rect.height()) - top);
}

QSizeF expandedSize(double screenWidth)
{
    // A 1366 px screen gives 902; 1920 gives 1267, cut to 1040; 1024 gives 676, raised to 760.
    const double width = std::clamp(std::round(screenWidth * 0.66), 760.0, 1040.0);
    return {width, kPanelHeight};
}

QRectF panelFrame(const QRectF &notch, const QSizeF &expanded)
{
    const double width = std::max(notch.width() + 2 * kLiveSideWidth, expanded.width()) + 56;
    const double height = expanded.height() + 12 + 46 + 28;
    return {notch.center().x() - width / 2, notch.top(), width, height};
}

QRectF collapsedHitRect(const QRectF &notch, bool live)
{
    QRectF r = notch;
    if (live)
        r.adjust(-kLiveSideWidth, 0, kLiveSideWidth, 0);
    return {r.x() - 6, r.y(), r.width() + 12, r.height() + 4};
}

QRectF expandedHitRect(const QRectF &notch, const QSizeF &expanded, bool showDock)
{
    const double dock = showDock ? kDockHeight : 0;
    return {notch.center().x() - expanded.width() / 2 - 10, notch.top(), expanded.width() + 20,
        expanded.height() + dock + 12};
}

} // namespace NotchMetrics
