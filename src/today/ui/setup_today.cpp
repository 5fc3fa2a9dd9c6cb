/*
 * Builds the services and stores behind the today, reminders, tasks and notes pages, registers a
 * maker for each page, and gives the focus tool its lists of targets. setupToday comes first and
 * returns a TodayArea that owns everything it made; start, refresh and chooseFolder then work
 * through those owned objects. The page makers and prompts hold references to the objects inside
 * the area, so the area has to outlive them. Moving the area is fine, because its unique_ptrs move
 * while the objects they point to stay put.
 */
#include "today/ui/setup_today.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/focus_target_sources.h"
#include "core/wrapped_history.h"
#include "platform/session/login_session.h"
#include "today/calendar_focus_targets.h"
#include "today/task_target_source.h"
#include "today/today_setup.h"
#include "today/ui/notes_view.h"
#include "today/ui/reminders_view.h"
#include "today/ui/tasks_view.h"
#include "today/ui/today_view.h"

#include <QDir>
#include <QFileDialog>

// Defaulted here and not in the header, which only forward-declares the three target sources:
// unique_ptr needs the complete types to destroy them.
TodayArea::TodayArea() = default;
TodayArea::TodayArea(TodayArea &&) noexcept = default;
TodayArea &TodayArea::operator=(TodayArea &&) noexcept = default;
TodayArea::~TodayArea() = default;

TodayArea setupToday(const TodayContext &ctx)
{
    const AppContext &app = ctx.app;
    TodayArea area;
    area.sources = std::make_unique<CalendarSources>(app.defaults, ctx.calendarServer, ctx.calendarFolder);
    CalendarSources &sources = *area.sources;
    // The presets are made before the services, which take a plain pointer to them. Without a
    // preset that pointer is null.
    if (ctx.presetEvents)
        area.presetEvents = std::make_unique<PresetCalendar>(*ctx.presetEvents);
    if (ctx.presetReminders)
        area.presetReminders = std::make_unique<PresetCalendar>(*ctx.presetReminders);
    area.calendar
        = std::make_unique<CalendarService>(sources, app.clock, app.settings, app.activities, area.presetEvents.get());
    area.calendar->setAccessPrompt([&sources] { return sources.promptForFolder(); });
    area.reminders = std::make_unique<RemindersService>(sources, app.clock, area.presetReminders.get());
    area.reminders->setAccessPrompt([&sources] { return sources.promptForFolder(); });
    area.tasks = std::make_unique<TaskStore>(ctx.tasks, ctx.quit, TaskStore::Options {.clock = app.clock});
    area.notes = std::make_unique<NotesStore>(
        ctx.notes, ctx.quit, NotesStore::Options {.clock = app.clock, .legacyPath = ctx.notesLegacyPath});

    // The focus tool offers the open tasks as targets.
    area.taskTargets = std::make_unique<TaskTargetSource>(*area.tasks);
    // The focus tool gets a plain pointer while the area keeps ownership, so taskTargets must live
    // as long as the tool may ask for it.
    FocusTargetSources::setSource(FocusTargetSources::Kind::tasks, area.taskTargets.get());

    CalendarService &calendar = *area.calendar;
    RemindersService &reminders = *area.reminders;
    TaskStore &tasks = *area.tasks;
    NotesStore &notes = *area.notes;
    Clock &clock = app.clock;
    DesktopOpener &opener = app.opener;
    WrappedHistory &history = app.history;
    // "Allow Calendar access" with no calendar server: the user points at a folder of
    // calendar files (one subfolder per calendar, as sync tools keep them).
    auto choose = [&sources] {
        const QString folder = QFileDialog::getExistingDirectory(
            nullptr, QStringLiteral("Choose your calendar folder"), QDir::homePath());
        // Cancelling the chooser returns an empty string, and the folder in use is then left
        // alone.
        if (!folder.isEmpty())
            sources.useFolder(folder);
    };
    sources.setFolderPicker(choose);
    // The pages' "can't read the calendar folder" prompts name it and choose another.
    const TodayKit::CalendarFolderAccess folder {[&sources] { return sources.folder(); }, choose};
    // The makers run after this function has returned. They therefore copy the local folder value,
    // but refer to the services, clock, opener and history, which live elsewhere.
    ToolPages::registerPage(
        Tab::today, [&calendar, &clock, &opener, &history, folder](NotchState &state, QWidget *parent) -> QWidget * {
            return new TodayView(calendar, state, clock, opener, folder,
                JoinActions {[&history] { history.recordMeetingJoined(); }}, parent);
        });
    ToolPages::registerPage(
        Tab::reminders, [&reminders, &clock, &opener, folder](NotchState &state, QWidget *parent) -> QWidget * {
            return new RemindersView(reminders, state, clock, opener, folder, parent);
        });
    ToolPages::registerPage(Tab::tasks, [&tasks, &clock](NotchState &state, QWidget *parent) -> QWidget * {
        return new TasksView(tasks, state, clock, parent);
    });
    ToolPages::registerPage(Tab::notes, [&notes, &clock](NotchState &state, QWidget *parent) -> QWidget * {
        return new NotesView(notes, state, clock, parent);
    });
    return area;
}

void TodayArea::start(const AppContext &app)
{
    // The service is also the context object of the wake connection below, so Qt drops that
    // connection when the service is destroyed and the lambda cannot run on a dead one.
    CalendarService &service = *calendar;
    service.start();
    // Timers stand still while the machine sleeps: look again at the wake.
    QObject::connect(&app.session, &LoginSession::resumed, &service, [&service] { service.refreshIfAuthorized(); });
    // The focus tool offers today's events and reminders as targets.
    eventTargets = std::make_unique<EventTargetSource>(service);
    // Needs the reminders service that setupToday made; on a default-constructed area this would
    // dereference null.
    reminderTargets = std::make_unique<ReminderTargetSource>(*reminders);
    FocusTargetSources::setSource(FocusTargetSources::Kind::events, eventTargets.get());
    FocusTargetSources::setSource(FocusTargetSources::Kind::reminders, reminderTargets.get());
}

void TodayArea::refresh()
{
    TodaySetup::refreshOnExpansion(*calendar, *reminders);
}

void TodayArea::chooseFolder()
{
    sources->promptForFolder();
}
