#pragma once

#include "platform/files/quit_saves.h"
#include "today/calendar_service.h"
#include "today/calendar_sources.h"
#include "today/notes_store.h"
#include "today/preset_calendar.h"
#include "today/reminders_service.h"
#include "today/task_store.h"

#include <memory>
#include <optional>

struct AppContext;
class EventTargetSource;
class ReminderTargetSource;
class TaskTargetSource;

// What the today tools are built over; the app's root chooses it.
struct TodayContext
{
    const AppContext &app;
    // The quit that waits for the tasks' and the notes' saves.
    QuitSaves &quit;
    // Where the calendar comes from: the calendar server's back-end, made when first needed,
    // and a folder of calendar files.
    CalendarSources::Factory calendarServer = {};
    CalendarSources::FolderFactory calendarFolder = {};
    // A day whose events, and one whose to-dos, are shown instead of the sources' (a sample
    // day, a scripted meeting).
    std::optional<PresetCalendar> presetEvents = {};
    std::optional<PresetCalendar> presetReminders = {};
    // Where the tasks and the notes are kept, and the older single text of notes imported once.
    std::shared_ptr<StoreFile> tasks = {};
    std::shared_ptr<StoreFile> notes = {};
    QString notesLegacyPath = {};
};

// The today, reminders, tasks and notes tools: their services and stores, their pages, and the
// lists they offer the focus tool.
struct TodayArea
{
    std::unique_ptr<CalendarSources> sources;
    std::unique_ptr<PresetCalendar> presetEvents;
    std::unique_ptr<PresetCalendar> presetReminders;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<RemindersService> reminders;
    std::unique_ptr<TaskStore> tasks;
    std::unique_ptr<NotesStore> notes;
    std::unique_ptr<TaskTargetSource> taskTargets;
    std::unique_ptr<EventTargetSource> eventTargets;
    std::unique_ptr<ReminderTargetSource> reminderTargets;

    TodayArea();
    TodayArea(TodayArea &&) noexcept;
    TodayArea &operator=(TodayArea &&) noexcept;
    ~TodayArea();

    // Starts the calendar (an immediate refresh, then timed ones and one at every wake from
    // sleep) and offers today's events and reminders to the focus tool. Once, after every page
    // is registered: the first heads-up may come at once.
    void start(const AppContext &app);
    // The panel opens: both services read their source again.
    void refresh();
    // "Choose Calendar Folder…": the folder chooser, which ends by using the chosen folder.
    void chooseFolder();
};

[[nodiscard]] TodayArea setupToday(const TodayContext &ctx);
