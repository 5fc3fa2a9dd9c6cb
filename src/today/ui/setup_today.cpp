#include "today/ui/setup_today.h"

#include "components/tool_pages.h"
#include "core/focus_target_sources.h"
#include "platform/clock/clock.h"
#include "today/calendar_service.h"
#include "today/notes_store.h"
#include "today/reminders_service.h"
#include "today/task_store.h"
#include "today/task_target_source.h"
#include "today/today_setup.h"
#include "today/ui/notes_view.h"
#include "today/ui/reminders_view.h"
#include "today/ui/tasks_view.h"
#include "today/ui/today_view.h"

#include <QFileDialog>

void setupToday()
{
    // The focus tool offers the open tasks as targets.
    static auto *tasks = new TaskTargetSource(TaskStore::shared());
    if (!FocusTargetSources::all().contains(tasks))
        FocusTargetSources::setSource(FocusTargetSources::Kind::tasks, tasks);
    ToolPages::registerPage(Tab::today, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new TodayView(CalendarService::shared(), state, Clock::system(), JoinActions::system(), parent);
    });
    ToolPages::registerPage(Tab::reminders, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new RemindersView(RemindersService::shared(), state, Clock::system(), parent);
    });
    ToolPages::registerPage(Tab::tasks, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new TasksView(TaskStore::shared(), state, Clock::system(), parent);
    });
    ToolPages::registerPage(Tab::notes, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new NotesView(NotesStore::shared(), state, Clock::system(), parent);
    });
    // "Allow Calendar access" with no calendar server: the user points at a folder of
    // calendar files (one subfolder per calendar, as sync tools keep them).
    auto chooseFolder = [] {
        const QString folder = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Choose your calendar folder"), QDir::homePath());
        if (!folder.isEmpty())
            TodaySetup::useCalendarFolder(folder);
    };
    TodaySetup::setCalendarFolderPicker(chooseFolder);
    // The pages' "can't read the calendar folder" prompts name it and choose another.
    TodayKit::CalendarFolderAccess::shared() = {[] { return TodaySetup::calendarFolder(); }, chooseFolder};
}
