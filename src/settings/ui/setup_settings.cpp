/*
 * Wires the settings window, the update note and its alerts together from the app's context. The
 * note is built first, because the window's services may point to it, and the finished owners are
 * handed back in one movable struct. Two entry points are registered on the way: the permission
 * prompts' help, which opens this window, and the maker of the support view.
 */
#include "settings/ui/setup_settings.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/permission_prompting.h"
#include "core/shell_actions.h"
#include "platform/desktop/desktop_opener.h"
#include "settings/app_info.h"
#include "settings/mailto_link.h"
#include "settings/ui/settings_window.h"
#include "settings/ui/support_view.h"
#include "settings/ui/update_alert_presenter.h"
#include "settings/ui/update_pill.h"
#include "settings/update_notice.h"
#include "settings/updater.h"
#include "tools/quick_toggles.h"
#include "tools/tool_shortcuts.h"

// Defaulted here rather than in the header, where the types behind the unique_ptrs are only
// declared and could not be destroyed.
SettingsArea::SettingsArea() = default;
SettingsArea::SettingsArea(SettingsArea &&) noexcept = default;
SettingsArea &SettingsArea::operator=(SettingsArea &&) noexcept = default;

SettingsArea::~SettingsArea()
{
    // The window goes before the note it may point to, and the note before the alerts, which it
    // was handed as a raw pointer.
    window.reset();
    updates.reset();
}

SettingsArea setupSettings(const SettingsContext &ctx)
{
    const AppContext &app = ctx.app;
    SettingsArea area;
    area.alerts = std::make_unique<UpdateAlertPresenter>();
    area.m_opener = &app.opener;
    area.updates = std::make_unique<UpdateNotice>(UpdateNotice::Services {
        .clock = app.clock,
        .defaults = app.defaults,
        .activities = app.activities,
        .opener = app.opener,
        .network = ctx.network,
        .configuredFeed = AppInfo::configuredFeedUrl(),
        .feedOverride = [feed = ctx.updateFeed] { return feed; },
        .currentBuild = AppInfo::currentBuild(),
        .versionString = Updater::versionString(),
    });
    // The alerts are attached before start(), so a scheduled check already has them. The pointer
    // stays good when area is moved out, as only the owning unique_ptr moves.
    area.updates->setAlerts(area.alerts.get());
    if (ctx.checkOnSchedule)
        area.updates->start();

    // An empty function means no checks: the window then gets a null note and leaves its update
    // row out.
    const bool canCheck = bool(ctx.checkForUpdates);
    // The lambdas refer to the objects behind ctx's references, not to ctx itself, so those
    // objects must outlive the window while ctx need not.
    area.window = std::make_unique<SettingsWindow>(SettingsServices {
        .settings = app.settings,
        .opener = app.opener,
        .clock = app.clock,
        .hooks = ctx.hooks,
        .updates = canCheck ? area.updates.get() : nullptr,
        .canCheckForUpdates = canCheck,
        .checkForUpdates = ctx.checkForUpdates,
        .emailSupport = [&shell = ctx.shell] { ShellActions::run(shell.emailSupport); },
        .openWrapped = [&shell = ctx.shell] { ShellActions::run(shell.showWrapped); },
        .calendarFolder = ctx.calendarFolder,
        .chooseCalendarFolder = ctx.chooseCalendarFolder,
        .useCalendarServer = ctx.useCalendarServer,
        .shortcuts = [&shortcuts = ctx.shortcuts]() -> ToolShortcuts & { return shortcuts; },
        .toggles = [&toggles = ctx.toggles]() -> QuickToggles & { return toggles; },
        .look = ctx.look,
    });
    SettingsWindow &window = *area.window;
    PermissionPrompting::setOpenHandler([&window](const QString &anchor) { window.showAccessHelp(anchor); });
    DesktopOpener &opener = app.opener;
    ToolPages::registerPage(Tab::support, [&opener](NotchState &state, QWidget *parent) -> QWidget * {
        const QString version = AppInfo::shortVersion();
        return new SupportView(
            {opener, MailtoLink::systemDescription(), version.isEmpty() ? QStringLiteral("dev") : version}, state,
            parent);
    });
    return area;
}

QWidget *SettingsArea::makeUpdatePill(QWidget *parent) const
{
    // Needs an area filled by setupSettings: in a default-built one both pointers are null.
    return new UpdatePill(*updates, *m_opener, parent);
}
