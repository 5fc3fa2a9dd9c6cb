#pragma once

// Raw colour values of the theme, kept free of Qt GUI so models can name a tint.
// Views resolve them through NotchTheme.
struct Rgba
{
    double r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Rgba &, const Rgba &) = default;
};

namespace NotchPalette {
inline constexpr Rgba background {0, 0, 0};
inline constexpr Rgba panelTop {0.02, 0.02, 0.025};
inline constexpr Rgba panelBottom {0.07, 0.07, 0.08};
inline constexpr Rgba divider {1, 1, 1, 0.08};
inline constexpr Rgba hairline {1, 1, 1, 0.06};
inline constexpr Rgba label {1, 1, 1};
inline constexpr Rgba secondaryLabel {0.6, 0.6, 0.62};
inline constexpr Rgba tertiaryLabel {0.39, 0.39, 0.4};
inline constexpr Rgba surface {1, 1, 1, 0.1};
inline constexpr Rgba surfaceHover {1, 1, 1, 0.15};
inline constexpr Rgba surfaceStrong {0.17, 0.17, 0.18};
inline constexpr Rgba field {0.11, 0.11, 0.12};
inline constexpr Rgba gold {0.78, 0.65, 0.4};
inline constexpr Rgba accent = gold;
inline constexpr Rgba positive {0.2, 0.78, 0.35};
inline constexpr Rgba negative {1.0, 0.27, 0.23};
inline constexpr Rgba blue {0.04, 0.52, 1.0};
inline constexpr Rgba orange {1.0, 0.62, 0.04};
inline constexpr Rgba purple {0.37, 0.36, 0.9};
inline constexpr Rgba teal {0.39, 0.82, 1.0};
inline constexpr Rgba grey {0.56, 0.56, 0.58};
// Category colours by position.
inline constexpr Rgba categoryColors[6] = {grey, orange, teal, blue, purple, positive};

// Menus and tooltips: one dark look wherever they open.
inline constexpr Rgba popupFill {0.12, 0.12, 0.13};
inline constexpr Rgba popupBorder {0.26, 0.26, 0.28};
inline constexpr Rgba popupSelection {0.24, 0.24, 0.26};

// Ordinary windows (settings, recaps) in the dark and the light appearance.
struct WindowTones
{
    Rgba window; // the window's ground
    Rgba base; // fields, lists, grouped boxes
    Rgba alternateBase;
    Rgba button;
    Rgba text;
    Rgba secondaryText;
    Rgba disabledText;
    Rgba border;
    Rgba highlight;
    Rgba highlightedText;
    Rgba link;
};
inline constexpr WindowTones darkWindow {
    .window = {0.11, 0.11, 0.12},
    .base = {0.15, 0.15, 0.16},
    .alternateBase = {0.18, 0.18, 0.19},
    .button = {0.22, 0.22, 0.235},
    .text = label,
    .secondaryText = secondaryLabel,
    .disabledText = tertiaryLabel,
    .border = {0.27, 0.27, 0.29},
    .highlight = gold,
    .highlightedText = background,
    .link = gold,
};
inline constexpr WindowTones lightWindow {
    .window = {0.955, 0.955, 0.965},
    .base = {1, 1, 1},
    .alternateBase = {0.97, 0.97, 0.975},
    .button = {1, 1, 1},
    .text = {0.11, 0.11, 0.12},
    .secondaryText = {0.42, 0.42, 0.45},
    .disabledText = {0.62, 0.62, 0.65},
    .border = {0.8, 0.8, 0.82},
    .highlight = gold,
    .highlightedText = background,
    .link = {0.52, 0.4, 0.14}, // the accent, dark enough to read on white
};
} // namespace NotchPalette
