#pragma once

#include "core/palette.h"

#include <QColor>
#include <QFont>

// Design tokens of every panel view. Two tiers: the raw colours live in NotchPalette (Qt Core
// only, so models can name a tint); here they become QColors under their role names, next to
// the springs and the type scale. Values are built once, on first use.
namespace NotchTheme {

[[nodiscard]] QColor toQColor(const Rgba &rgba);
// The same colour with its opacity multiplied by `opacity` (the product held to [0, 1]).
[[nodiscard]] QColor withOpacity(const QColor &color, double opacity);
// The same colour with its opacity set to `alpha`, held to [0, 1]: animated values (a spring
// overshooting its target) feed colours through here rather than straight into QColor.
[[nodiscard]] QColor withAlpha(const QColor &color, double alpha);
// Linear blend in sRGB, alpha included; t is clamped to [0, 1].
[[nodiscard]] QColor mix(const QColor &from, const QColor &to, double t);

// Colours (roles).
[[nodiscard]] const QColor &background();
[[nodiscard]] const QColor &panelTop();
[[nodiscard]] const QColor &panelBottom();
[[nodiscard]] const QColor &divider();
[[nodiscard]] const QColor &hairline();
[[nodiscard]] const QColor &label();
[[nodiscard]] const QColor &secondaryLabel();
[[nodiscard]] const QColor &tertiaryLabel();
[[nodiscard]] const QColor &surface();
[[nodiscard]] const QColor &surfaceHover();
[[nodiscard]] const QColor &surfaceStrong();
[[nodiscard]] const QColor &field();
[[nodiscard]] const QColor &gold();
[[nodiscard]] const QColor &accent();
[[nodiscard]] const QColor &positive();
[[nodiscard]] const QColor &negative();
[[nodiscard]] const QColor &blue();
[[nodiscard]] const QColor &orange();
[[nodiscard]] const QColor &purple();
[[nodiscard]] const QColor &teal();
[[nodiscard]] const QColor &grey();
// Menus and tooltips.
[[nodiscard]] const QColor &popupFill();
[[nodiscard]] const QColor &popupBorder();
[[nodiscard]] const QColor &popupSelection();
// Six colours picked by category position; an index outside wraps around.
[[nodiscard]] const QColor &categoryColor(int index);
inline constexpr int kCategoryColorCount = 6;

// Ordinary windows (settings, recaps) in one of the two appearances.
enum class WindowTone { dark, light };
struct WindowColors
{
    QColor window;
    QColor base;
    QColor alternateBase;
    QColor button;
    QColor text;
    QColor secondaryText;
    QColor disabledText;
    QColor border;
    QColor highlight;
    QColor highlightedText;
    QColor link;
};
[[nodiscard]] const WindowColors &windowColors(WindowTone tone);

// A critically-or-under damped spring as the panel's motion tokens describe it: the time of one
// undamped period (response, seconds) and the fraction of critical damping.
struct Spring
{
    double response = 0.3;
    double dampingFraction = 1.0;
    friend bool operator==(const Spring &, const Spring &) = default;
};
inline constexpr Spring morph {0.45, 0.78}; // collapsed notch <-> open panel
inline constexpr Spring snappy {0.28, 0.82}; // press and hover feedback
inline constexpr Spring content {0.36, 0.86}; // indicators following values, tool switches
inline constexpr Spring bouncy {0.5, 0.68}; // the live activity changing

// Type scale. One family for the whole panel, chosen on first use: Inter when installed,
// else the platform's default sans face.
[[nodiscard]] QString fontFamily();
// A font of the panel family at `pixelSize` with `weight`.
[[nodiscard]] QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);
[[nodiscard]] const QFont &pageTitle();
[[nodiscard]] const QFont &pageSubtitle();
[[nodiscard]] const QFont &sectionTitle();
[[nodiscard]] const QFont &rowTitle();
[[nodiscard]] const QFont &title();
[[nodiscard]] const QFont &body();
[[nodiscard]] const QFont &caption();
[[nodiscard]] const QFont &micro();
[[nodiscard]] const QFont &eyebrow();

} // namespace NotchTheme
