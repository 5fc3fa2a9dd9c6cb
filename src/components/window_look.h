#pragma once

#include "components/notch_theme.h"
#include "core/app_settings.h"
#include "platform/appearance/color_scheme.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

#include <functional>

class QWidget;

// The look of the app's ordinary windows (settings, recaps): the panel's type and the theme's
// colours, in the light or the dark variant. The desktop's widget style draws the controls from
// the palette; secondary text takes the PlaceholderText role.
namespace WindowLook {

// Light or dark: the Appearance setting, and for "system" the desktop's preference. A desktop
// without one (no settings portal, or "no preference") reads as light, the desktops' default
// for ordinary windows.
[[nodiscard]] NotchTheme::WindowTone toneFor(AppSettings::Appearance appearance, ColorSchemePreference desktop);
[[nodiscard]] QPalette palette(NotchTheme::WindowTone tone);
[[nodiscard]] QFont font();
// Gives a window the look: palette and type, inherited by everything inside it.
void apply(QWidget *window, NotchTheme::WindowTone tone);
// What decides the tone: the app's settings and the desktop's colour scheme, handed to each
// window that follows them (tests, their fakes); without them a window keeps the toolkit's look.
struct Sources
{
    AppSettings *settings = nullptr;
    ColorScheme *scheme = nullptr;
};
// Gives a window the look now and keeps it in step with the sources (nothing without them).
void follow(QWidget *window, const Sources &sources);
// Runs `refresh` now and again whenever the widget's palette changes, for what a widget draws
// in a colour taken once (an icon's pixmap). `refresh` may set the widget's own palette.
void onPaletteChange(QWidget *widget, std::function<void()> refresh);

} // namespace WindowLook

// Keeps a window in the look: applied at once, and again when the Appearance setting or the
// desktop's preference changes.
class WindowLookFollower final : public QObject
{
    Q_OBJECT
public:
    WindowLookFollower(QWidget *window, AppSettings &settings, ColorScheme &scheme);
    [[nodiscard]] NotchTheme::WindowTone tone() const { return m_tone; }

private:
    void sync();

    QPointer<QWidget> m_window;
    AppSettings &m_settings;
    ColorScheme &m_scheme;
    NotchTheme::WindowTone m_tone = NotchTheme::WindowTone::light;
    bool m_applied = false;
};
