#include "app/ui/app_delegate.h"
#include "components/popup_look.h"
#include "components/window_look.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/desktop/linux_desktop_opener.h"
#include "platform/x11/x11_support.h"

#include <QApplication>
#include <QTimer>

// The app lives in its tray item and the notch overlay: no main window, no taskbar entry.
int main(int argc, char **argv)
{
    const bool wayland = X11::chooseXWaylandInWaylandSession();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    PopupLook::install();
    if (wayland)
        DebugLog::write(QStringLiteral("app: Wayland session, running through XWayland"));

    LinuxDesktopOpener desktop;
    DesktopOpener::setShared(&desktop);
    QObject::connect(&desktop, &DesktopOpener::failed, [](const QString &message) { DebugLog::write(message); });

    AppDelegate::migrateLegacyData();
    // The settings and recap windows follow the Appearance setting and the desktop's preference.
    WindowLook::setSources(&AppSettings::shared(), &ColorScheme::shared());

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int code = app.exec();
    DebugLog::flush();
    return code;
}
