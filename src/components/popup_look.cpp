#include "components/popup_look.h"

#include "components/notch_theme.h"

#include <QApplication>
#include <QToolTip>

namespace PopupLook {

QPalette palette()
{
    using NotchTheme::label;
    QPalette p;
    for (QPalette::ColorRole role :
        {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button, QPalette::ToolTipBase})
        p.setColor(role, NotchTheme::popupFill());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
             QPalette::ToolTipText, QPalette::HighlightedText})
        p.setColor(role, label());
    p.setColor(QPalette::Highlight, NotchTheme::popupSelection());
    p.setColor(QPalette::PlaceholderText, NotchTheme::tertiaryLabel());
    // The frame and separators.
    p.setColor(QPalette::Light, NotchTheme::popupBorder());
    p.setColor(QPalette::Midlight, NotchTheme::popupBorder());
    p.setColor(QPalette::Mid, NotchTheme::popupBorder());
    p.setColor(QPalette::Dark, NotchTheme::popupBorder());
    p.setColor(QPalette::Shadow, NotchTheme::background());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, NotchTheme::tertiaryLabel());
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, NotchTheme::tertiaryLabel());
    return p;
}

QFont font()
{
    return NotchTheme::font(13);
}

void install()
{
    QApplication::setPalette(palette(), "QMenu");
    QApplication::setFont(font(), "QMenu");
    QToolTip::setPalette(palette());
    QToolTip::setFont(font());
}

} // namespace PopupLook
