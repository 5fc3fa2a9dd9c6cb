#include "app/notch_overlay_controller.h"
#include "app/second_launch.h"
#include "app/ui/app_delegate.h"
#include "components/popup_look.h"
#include "components/window_look.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/demo_mode.h"
#include "platform/desktop/linux_desktop_opener.h"
#include "platform/instance/linux_running_copy.h"
#include "platform/x11/x11_support.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

// The app lives in its tray item and the notch overlay: no main window, no taskbar entry.
int main(int argc, char **argv)
{
    const bool wayland = X11::chooseXWaylandInWaylandSession();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);

    // One notch per user and display: a later launch hands over to the running copy and ends
    // here, before it makes a window or a tray item or reads a store.
    LinuxRunningCopy runningCopy(LinuxRunningCopy::Options::forThisSession(DemoMode::isOn()));
    if (const SecondLaunch::Decision launch = SecondLaunch::decide(runningCopy, DemoMode::isOn()); !launch.start) {
        std::fprintf(stderr, "%s\n", qPrintable(launch.line));
        DebugLog::flush();
        return launch.exitStatus;
    }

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
    QTimer::singleShot(0, &delegate, [&delegate, &runningCopy] {
        delegate.applicationDidFinishLaunching();
        // A later launch opens the panel, as the menu's "Open notch" does; one that came while
        // the app was starting waits for the overlay.
        runningCopy.setOpenHandler([&delegate] {
            if (NotchOverlayController *overlay = delegate.overlay())
                overlay->setExpanded(true, QStringLiteral("second launch"), true);
        });
    });
    const int code = app.exec();
    DebugLog::flush();
    return code;
}
