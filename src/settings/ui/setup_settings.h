#pragma once

#include <QString>

#include <functional>

class QWidget;
class SettingsWindow;

struct SettingsSetup
{
    std::function<void()> emailSupport;
    std::function<void()> openWrapped;
    std::function<QString()> calendarFolder;
    std::function<void()> chooseCalendarFolder;
    std::function<void()> useCalendarServer;
};

// Builds the settings window's owner (the window itself comes with its first show), makes it
// the permission prompts' help and registers the support tool's view.
SettingsWindow &setupSettings(SettingsSetup setup);
// The header's update pill, for the shell to place on the dashboard.
[[nodiscard]] QWidget *makeUpdatePill(QWidget *parent);
