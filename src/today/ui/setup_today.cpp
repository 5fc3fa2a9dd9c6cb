#include "today/ui/setup_today.h"

#include "components/tool_pages.h"
#include "platform/clock/clock.h"
#include "today/notes_store.h"
#include "today/task_store.h"
#include "today/ui/notes_view.h"
#include "today/ui/tasks_view.h"

void setupToday()
{
    ToolPages::registerPage(Tab::tasks, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new TasksView(TaskStore::shared(), state, Clock::system(), parent);
    });
    ToolPages::registerPage(Tab::notes, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new NotesView(NotesStore::shared(), state, Clock::system(), parent);
    });
}
