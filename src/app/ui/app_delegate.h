#pragma once

#include <QObject>

#include <memory>

class DesktopOverlayWindows;
class DesktopQuietProbe;
class LegacyMigration;
class MenuContent;
class NotchOverlayController;
class QuietMonitor;
class TrayItem;
class X11EventWatcher;

// Runs the start-up sequence once the event loop is up and keeps the overlay for the whole run.
class AppDelegate final : public QObject
{
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    // Moves the former data folder into the app folder; tried before and after launch.
    static void migrateLegacyData();

    void applicationDidFinishLaunching();
    [[nodiscard]] NotchOverlayController *overlay() const { return m_overlay.get(); }

private:
    void setupOverlay();
    void setupMenu();
    void setupTools();
    void logPermissions();
    // PERCHKIT_TEST_PERMISSION: "calendar", "reminders" or "camera".
    static void requestPermissionForTest(const QString &which);

    std::unique_ptr<X11EventWatcher> m_watcher;
    std::unique_ptr<DesktopQuietProbe> m_probe;
    std::unique_ptr<QuietMonitor> m_quiet;
    std::unique_ptr<DesktopOverlayWindows> m_windows;
    std::unique_ptr<NotchOverlayController> m_overlay;
    std::unique_ptr<MenuContent> m_menu;
    TrayItem *m_tray = nullptr;
};
