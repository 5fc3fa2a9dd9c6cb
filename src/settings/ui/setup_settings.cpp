#include "settings/ui/setup_settings.h"

#include "components/tool_pages.h"
#include "core/app_settings.h"
#include "core/permission_prompting.h"
#include "platform/desktop/desktop_opener.h"
#include "settings/app_info.h"
#include "settings/mailto_link.h"
#include "settings/ui/settings_window.h"
#include "settings/ui/support_view.h"
#include "settings/ui/update_pill.h"
#include "settings/update_notice.h"
#include "settings/updater.h"
#include "tools/quick_toggles.h"
#include "tools/tool_shortcuts.h"

SettingsWindow &setupSettings(SettingsSetup setup)
{
    static auto *window = new SettingsWindow({
        .settings = AppSettings::shared(),
        .opener = DesktopOpener::shared(),
        .updates = Updater::canCheckForUpdates() ? &UpdateNotice::shared() : nullptr,
        .canCheckForUpdates = Updater::canCheckForUpdates(),
        .checkForUpdates = [] { Updater::checkForUpdates(); },
        .emailSupport = std::move(setup.emailSupport),
        .openWrapped = std::move(setup.openWrapped),
        .calendarFolder = std::move(setup.calendarFolder),
        .chooseCalendarFolder = std::move(setup.chooseCalendarFolder),
        .useCalendarServer = std::move(setup.useCalendarServer),
        .shortcuts = []() -> ToolShortcuts & { return ToolShortcuts::shared(); },
        .toggles = []() -> QuickToggles & { return QuickToggles::shared(); },
    });
    PermissionPrompting::setOpenHandler([](const QString &anchor) { window->showAccessHelp(anchor); });
    ToolPages::registerPage(Tab::support, [](NotchState &state, QWidget *parent) -> QWidget * {
        const QString version = AppInfo::shortVersion();
        return new SupportView({DesktopOpener::shared(), MailtoLink::systemDescription(),
                                   version.isEmpty() ? QStringLiteral("dev") : version},
            state, parent);
    });
    return *window;
}

QWidget *makeUpdatePill(QWidget *parent)
{
    return new UpdatePill(UpdateNotice::shared(), DesktopOpener::shared(), parent);
}
