#include "app/launch_options.h"
#include "app/ui/app_delegate.h"
#include "core/debug_log.h"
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
    if (wayland)
        DebugLog::write(QStringLiteral("app: Wayland session, running through XWayland"));

    int code = 0;
    {
        const LaunchOptions options = LaunchOptions::fromEnvironment();
        // A demo leaves the user's folders as they are.
        if (!options.demo)
            AppDelegate::migrateLegacyData();
        AppDelegate delegate(options);
        QTimer::singleShot(0, &delegate, &AppDelegate::start);
        code = app.exec();
    }
    DebugLog::flush();
    return code;
}
