#include "components/notch_theme.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>

namespace NotchTheme {

QColor toQColor(const Rgba &rgba)
{
    return QColor::fromRgbF(float(rgba.r), float(rgba.g), float(rgba.b), float(rgba.a));
}

QColor withAlpha(const QColor &color, double alpha)
{
    QColor c = color;
    // NaN is no opacity at all.
    c.setAlphaF(alpha > 0 ? float(std::min(alpha, 1.0)) : 0.0f);
    return c;
}

QColor withOpacity(const QColor &color, double opacity)
{
    return withAlpha(color, color.alphaF() * opacity);
}

QColor mix(const QColor &from, const QColor &to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

#define VELMORA_THEME_COLOR(name)                                                                                      \
    const QColor &name()                                                                                               \
    {                                                                                                                  \
        static const QColor c = toQColor(NotchPalette::name);                                                          \
        return c;                                                                                                      \
    }
VELMORA_THEME_COLOR(background)
VELMORA_THEME_COLOR(panelTop)
VELMORA_THEME_COLOR(panelBottom)
VELMORA_THEME_COLOR(divider)
VELMORA_THEME_COLOR(hairline)
VELMORA_THEME_COLOR(label)
VELMORA_THEME_COLOR(secondaryLabel)
VELMORA_THEME_COLOR(tertiaryLabel)
VELMORA_THEME_COLOR(surface)
VELMORA_THEME_COLOR(surfaceHover)
VELMORA_THEME_COLOR(surfaceStrong)
VELMORA_THEME_COLOR(field)
VELMORA_THEME_COLOR(gold)
VELMORA_THEME_COLOR(positive)
VELMORA_THEME_COLOR(negative)
VELMORA_THEME_COLOR(blue)
VELMORA_THEME_COLOR(orange)
VELMORA_THEME_COLOR(purple)
VELMORA_THEME_COLOR(teal)
VELMORA_THEME_COLOR(grey)
VELMORA_THEME_COLOR(popupFill)
VELMORA_THEME_COLOR(popupBorder)
VELMORA_THEME_COLOR(popupSelection)
#undef VELMORA_THEME_COLOR

// The accent is the gold role itself, not a copy that could drift.
const QColor &accent()
{
    return gold();
}

const QColor &categoryColor(int index)
{
    static const QColor colors[kCategoryColorCount]
        = {toQColor(NotchPalette::categoryColors[0]), toQColor(NotchPalette::categoryColors[1]),
            toQColor(NotchPalette::categoryColors[2]), toQColor(NotchPalette::categoryColors[3]),
            toQColor(NotchPalette::categoryColors[4]), toQColor(NotchPalette::categoryColors[5])};
    const int i = ((index % kCategoryColorCount) + kCategoryColorCount) % kCategoryColorCount;
    return colors[i];
}

namespace {
WindowColors windowColorsOf(const NotchPalette::WindowTones &t)
{
    return {toQColor(t.window), toQColor(t.base), toQColor(t.alternateBase), toQColor(t.button), toQColor(t.text),
        toQColor(t.secondaryText), toQColor(t.disabledText), toQColor(t.border), toQColor(t.highlight),
        toQColor(t.highlightedText), toQColor(t.link)};
}
} // namespace

const WindowColors &windowColors(WindowTone tone)
{
    static const WindowColors dark = windowColorsOf(NotchPalette::darkWindow);
    static const WindowColors light = windowColorsOf(NotchPalette::lightWindow);
    return tone == WindowTone::light ? light : dark;
}

QString fontFamily()
{
    // The font database needs the GUI application; before it exists nothing is cached.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QStringLiteral("sans-serif");
    static const QString family = [] {
        const QString preferred = QStringLiteral("Inter");
        if (QFontDatabase::families().contains(preferred))
            return preferred;
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f(fontFamily());
    f.setPixelSize(std::max(1, int(pixelSize + 0.5)));
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferVerticalHinting);
    return f;
}

#define VELMORA_THEME_FONT(name, size, weight)                                                                         \
    const QFont &name()                                                                                                \
    {                                                                                                                  \
        static const QFont f = font(size, weight);                                                                     \
        return f;                                                                                                      \
    }
VELMORA_THEME_FONT(pageTitle, 20, QFont::Bold)
VELMORA_THEME_FONT(pageSubtitle, 12, QFont::Normal)
VELMORA_THEME_FONT(sectionTitle, 15, QFont::DemiBold)
VELMORA_THEME_FONT(rowTitle, 14, QFont::DemiBold)
VELMORA_THEME_FONT(title, 13, QFont::DemiBold)
VELMORA_THEME_FONT(body, 13, QFont::Normal)
VELMORA_THEME_FONT(caption, 11, QFont::Normal)
VELMORA_THEME_FONT(micro, 10, QFont::DemiBold)
VELMORA_THEME_FONT(eyebrow, 10, QFont::Bold)
#undef VELMORA_THEME_FONT

} // namespace NotchTheme
