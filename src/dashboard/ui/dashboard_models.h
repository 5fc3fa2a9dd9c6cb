#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class AIUsageModel;
class AppSettings;
class CalendarService;
class Clock;
class Mileage;
class DesktopOpener;
class DevServerMonitor;
class LauncherModel;
class MediaController;
class NotesStore;
class PomodoroModel;
class QuickToggles;
class RemindersService;
class ScreenTime;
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
    ScreenTime *screenTime = nullptr;
    Mileage *mileage = nullptr;
    LauncherModel *launcher = nullptr;
    QuickToggles *toggles = nullptr;
    // The mileage card. Called on the GUI thread, it takes what the card shows and gives back the
    // drawing and writing into Downloads, which may run on another thread and gives the file, or
    // nothing on failure.
    using CardWrite = std::function<std::optional<QString>()>;
    std::function<CardWrite(double meters)> saveMileageCard;
    // Shows the share menu at a rectangle on the screen, after closing the panel through collapse.
    std::function<void(const QRect &anchor, std::function<void()> collapse)> shareMileage;
};
