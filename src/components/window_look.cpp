#include "components/window_look.h"

#include <QEvent>
#include <QWidget>

namespace WindowLook {

NotchTheme::WindowTone toneFor(AppSettings::Appearance appearance, ColorSchemePreference desktop)
{
    using Tone = NotchTheme::WindowTone;
    switch (appearance) {
    case AppSettings::Appearance::dark:
        return Tone::dark;
    case AppSettings::Appearance::light:
        return Tone::light;
    case AppSettings::Appearance::system:
        break;
    }
    return desktop == ColorSchemePreference::Dark ? Tone::dark : Tone::light;
}

QPalette palette(NotchTheme::WindowTone tone)
{
    const NotchTheme::WindowColors &c = NotchTheme::windowColors(tone);
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.alternateBase);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ToolTipBase, c.base);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
        p.setColor(role, c.text);
    p.setColor(QPalette::BrightText, c.highlightedText);
    p.setColor(QPalette::PlaceholderText, c.secondaryText);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, c.highlightedText);
    p.setColor(QPalette::Link, c.link);
    p.setColor(QPalette::LinkVisited, c.link);
    // Frames, separators and bevels, from the border colour.
    const bool dark = tone == NotchTheme::WindowTone::dark;
    p.setColor(QPalette::Light, dark ? c.button.lighter(130) : c.base);
    p.setColor(QPalette::Midlight, dark ? c.button.lighter(115) : c.alternateBase);
    p.setColor(QPalette::Mid, c.border);
    p.setColor(QPalette::Dark, dark ? c.window.darker(150) : c.border.darker(120));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, dark ? 160 : 60));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.disabledText);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, c.disabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, c.window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.border);
    return p;
}

QFont font()
{
    return NotchTheme::font(13);
}

void apply(QWidget *window, NotchTheme::WindowTone tone)
{
    window->setPalette(palette(tone));
    window->setFont(font());
}

void follow(QWidget *window, const Sources &sources)
{
    if (sources.settings && sources.scheme)
        new WindowLookFollower(window, *sources.settings, *sources.scheme);
}

namespace {
class PaletteWatch final : public QObject
{
public:
    PaletteWatch(QWidget *widget, std::function<void()> refresh)
        : QObject(widget)
        , m_refresh(std::move(refresh))
    {
        widget->installEventFilter(this);
        run();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            run();
        return false;
    }

private:
    void run()
    {
        // A refresh that sets the widget's own palette comes back here: once is enough.
        if (m_running)
            return;
        m_running = true;
        m_refresh();
        m_running = false;
    }
    std::function<void()> m_refresh;
    bool m_running = false;
};
} // namespace

void onPaletteChange(QWidget *widget, std::function<void()> refresh)
{
    new PaletteWatch(widget, std::move(refresh));
}

} // namespace WindowLook

WindowLookFollower::WindowLookFollower(QWidget *window, AppSettings &settings, ColorScheme &scheme)
    : QObject(window)
    , m_window(window)
    , m_settings(settings)
    , m_scheme(scheme)
{
    connect(&m_settings, &AppSettings::appearanceChanged, this, &WindowLookFollower::sync);
    connect(&m_scheme, &ColorScheme::changed, this, &WindowLookFollower::sync);
    sync();
}

void WindowLookFollower::sync()
{
    const NotchTheme::WindowTone tone = WindowLook::toneFor(m_settings.appearance(), m_scheme.preference());
    if (m_applied && tone == m_tone)
        return;
    m_tone = tone;
    m_applied = true;
    if (m_window)
        WindowLook::apply(m_window, tone);
}
