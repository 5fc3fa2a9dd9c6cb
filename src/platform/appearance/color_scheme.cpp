#include "platform/appearance/color_scheme.h"

#include "platform/appearance/portal_color_scheme.h"

#include <QPointer>

namespace {
QPointer<ColorScheme> &installed()
{
    static QPointer<ColorScheme> scheme;
    return scheme;
}
} // namespace

ColorScheme::~ColorScheme() = default;

ColorScheme &ColorScheme::shared()
{
    if (installed())
        return *installed();
    static auto *fallback = new PortalColorScheme;
    return *fallback;
}

ColorScheme *ColorScheme::setShared(ColorScheme *scheme)
{
    ColorScheme *previous = installed();
    installed() = scheme;
    return previous;
}
