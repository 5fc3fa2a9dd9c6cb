#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class AIUsageModel;
class AppSettings;
class CalendarService;
class Clock;
class CursorMileage;
class DesktopOpener;
class DevServerMonitor;
class LauncherModel;
class MediaController;
class NotesStore;
class PomodoroModel;
class QuickToggles;
class RemindersService;
class ScreenTimeTracker;
class ShelfStore;
class SystemStatsMonitor;
class TaskStore;
class WrappedHistory;

// The tools' models the cells read. A cell whose model is missing shows its empty state.
struct DashboardModels
{
    DashboardModels(AppSettings &appSettings, Clock &appClock, DesktopOpener &desktopOpener)
        : settings(appSettings)
        , clock(appClock)
        , opener(desktopOpener)
    { }

    AppSettings &settings;
    Clock &clock;
    DesktopOpener &opener;
    WrappedHistory *history = nullptr;
    CalendarService *calendar = nullptr;
    PomodoroModel *pomodoro = nullptr;
    TaskStore *tasks = nullptr;
    NotesStore *notes = nullptr;
    RemindersService *reminders = nullptr;
    MediaController *media = nullptr;
    AIUsageModel *ai = nullptr;
    SystemStatsMonitor *stats = nullptr;
    DevServerMonitor *devServers = nullptr;
    ShelfStore *shelf = nullptr;
    ScreenTimeTracker *screenTime = nullptr;
    CursorMileage *mileage = nullptr;
    LauncherModel *launcher = nullptr;
    QuickToggles *toggles = nullptr;
    // The mileage card: writes it into Downloads and gives the file, or nothing on failure.
    std::function<std::optional<QString>(double meters)> saveMileageCard;
    // Shows the share menu at a rectangle on the screen, after closing the panel through collapse.
    std::function<void(const QRect &anchor, std::function<void()> collapse)> shareMileage;
};
