#include "app/command_line.h"
#include "app/demo_mode.h"
#include "app/launch_options.h"
#include "app/notch_overlay_controller.h"
#include "app/second_launch.h"
#include "app/ui/app_delegate.h"
#include "app/ui/app_icon.h"
#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/dbus/desktop_session_bus.h"
#include "platform/instance/linux_running_copy.h"
#include "platform/x11/x11_support.h"
#include "settings/app_info.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

// The app lives in its tray item and the notch overlay: no main window, no taskbar entry.
int main(int argc, char **argv)
{
    // --help, --version and a mistyped option answer here, before a display or a running copy
    // is touched.
    if (const CommandLine::Outcome command
        = CommandLine::parse(CommandLine::fromArgv(argc, argv), AppInfo::shortVersion());
        command.action != CommandLine::Action::Run) {
        std::fputs(qPrintable(command.text), command.action == CommandLine::Action::Print ? stdout : stderr);
        return command.exitStatus;
    }

    const bool wayland = X11::chooseXWaylandInWaylandSession();
    DesktopSessionBus::prepareEnvironment();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    // The desktop entry the app's windows belong to, as installed.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.halvardon.Velmora"));
    QApplication::setQuitOnLastWindowClosed(false);

    // One notch per user and display: a later launch hands over to the running copy and ends
    // here, before it makes a window or a tray item or reads a store.
    // The one place that decides between the desktop and a demo.
    const bool demo = DemoMode::isOn();
    const LaunchOptions options = LaunchOptions::fromEnvironment();
    // The one clock every time-dependent service is handed.
    Clock &clock = Clock::system();
    // The session bus, followed through its going and coming back, for everything that uses it.
    DesktopSessionBus sessionBus(
        DesktopSessionBus::Options::forThisSession(clock, [](const QString &line) { DebugLog::write(line); }));
    LinuxRunningCopy runningCopy(LinuxRunningCopy::Options::forThisSession(demo, sessionBus));
    if (const SecondLaunch::Decision launch = SecondLaunch::decide(runningCopy, demo); !launch.start) {
        std::fprintf(stderr, "%s\n", qPrintable(launch.line));
        DebugLog::flush();
        return launch.exitStatus;
    }

    if (wayland)
        DebugLog::write(QStringLiteral("app: Wayland session, running through XWayland"));

    int code = 0;
    {
        AppDelegate delegate(options,
            demo ? DesktopBackends::forDemo(options, sessionBus, clock)
                 : DesktopBackends::forDesktop(options, sessionBus, clock),
            clock);
        QTimer::singleShot(0, &delegate, [&delegate, &runningCopy] {
            // A later launch opens the panel, as the menu's "Open notch" does; one that came while
            // the app was starting waits until every tool is set up.
            delegate.start([&delegate, &runningCopy] {
                // Every window's icon, from the windows with a title bar on; the notch's first
                // frame, which needs none, does not wait for it.
                QApplication::setWindowIcon(AppIcon::make());
                runningCopy.setOpenHandler([&delegate] {
                    if (NotchOverlayController *overlay = delegate.overlay())
                        overlay->setExpanded(true, QStringLiteral("second launch"), true);
                });
            });
        });
        code = app.exec();
    }
    DebugLog::flush();
    return code;
}
