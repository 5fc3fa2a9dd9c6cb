#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// One screen as the overlay sees it, in global (virtual desktop) pixels, origin top-left.
struct ScreenInfo
{
    QString name;
    QRect frame;
    QRect available; // frame less the panels the desktop reserves
};

// Where the notch is. No Linux screen has a notch, so it is always simulated.
struct NotchGeometry
{
    QString screenName;
    QRect screenFrame;
    QRectF notchRect; // top edge on the screen's top edge
    bool isSimulated = true;

    // The primary screen (or the first one) carries a simulated notch as tall as the
    // reserved top area, at least simulatedHeight. Nothing without screens or with simulation off.
    [[nodiscard]] static std::optional<NotchGeometry> detect(const QList<ScreenInfo> &screens, int primaryIndex,
        bool simulateIfMissing, double simulatedWidth, double simulatedHeight);
};

namespace NotchMetrics {

inline constexpr double kSimulatedWidth = 185;
inline constexpr double kSimulatedHeight = 32;
// The collapsed shell widens by this much on each side while a live activity shows.
inline constexpr double kLiveSideWidth = 68;
inline constexpr double kPanelHeight = 340;
inline constexpr double kDockHeight = 58;

// The one rounding rule for windows, shapes and hit tests: edges to the nearest pixel,
// halves up, so a notch at 627.5 starts at 628 everywhere.
[[nodiscard]] QRect pixelRect(const QRectF &rect);

// 0.66 of the screen width, rounded, kept within 760..1040; 340 tall.
[[nodiscard]] QSizeF expandedSize(double screenWidth);
// The panel window: wide enough for the open panel and the widened notch, hanging from the top.
[[nodiscard]] QRectF panelFrame(const QRectF &notch, const QSizeF &expanded);
// The notch plus 6 px each side and 4 px below; 68 px more each side while an activity shows.
[[nodiscard]] QRectF collapsedHitRect(const QRectF &notch, bool live);
// The open panel plus 10 px each side and 12 px below (and the dock's 58 when shown).
[[nodiscard]] QRectF expandedHitRect(const QRectF &notch, const QSizeF &expanded, bool showDock);

} // namespace NotchMetrics
