#include "app/ui/app_delegate.h"
#include "core/app_settings.h"
#include "core/debug_log.h"

#include <QApplication>
#include <QTimer>

// The app lives in its tray item and the notch overlay: no main window, no taskbar entry.
int main(int argc, char **argv)
{
    // The overlay needs X11 (input shapes, stacking, EWMH); a Wayland session runs it through XWayland.
    const bool wayland = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (wayland)
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);
    if (wayland)
        DebugLog::write(QStringLiteral("app: Wayland session, running through XWayland"));

    AppDelegate::migrateLegacyData();
    (void)AppSettings::shared();

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    const int code = app.exec();
    DebugLog::flush();
    return code;
}
