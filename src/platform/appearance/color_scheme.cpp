#include "platform/appearance/color_scheme.h"

#include "platform/installed.h"

ColorScheme::~ColorScheme()
{
    if (Installed<ColorScheme>::current() == this)
        Installed<ColorScheme>::set(nullptr);
}

ColorScheme &ColorScheme::shared()
{
    return Installed<ColorScheme>::get("ColorScheme");
}

ColorScheme *ColorScheme::setShared(ColorScheme *scheme)
{
    return Installed<ColorScheme>::set(scheme);
}
