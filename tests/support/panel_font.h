#pragma once

#include "components/notch_theme.h"

#include <QFontInfo>
#include <QString>

#include <optional>
#include <string>

// Tests that look at the panel in one font: VELMORA_TEST_FONT (Inter unless set) names it, and
// it must be the family the panel really draws in after the system's substitutions.
namespace panelfont {

// Why such a test cannot run here; nothing when the panel draws in the wanted font.
inline std::optional<std::string> missing()
{
    const QString wanted = qEnvironmentVariableIsSet("VELMORA_TEST_FONT") ? qEnvironmentVariable("VELMORA_TEST_FONT")
                                                                          : QStringLiteral("Inter");
    const QString drawn = QFontInfo(NotchTheme::font(13)).family();
    if (drawn == wanted)
        return std::nullopt;
    return "needs the font " + wanted.toStdString() + " (Debian: fonts-inter, fonts-dejavu-core); the panel draws in "
        + drawn.toStdString();
}

} // namespace panelfont
