#include "dashboard/ui/setup_dashboard.h"

#include "components/icons.h"
#include "components/tool_pages.h"
#include "dashboard/ui/cells.h"
#include "dashboard/ui/dashboard_view.h"
#include "tools/launcher_model.h"

namespace {

// The launcher's first page of icons is loaded while the notch is closed, so the panel's first
// opening shows them from its first frame; icons come in off the GUI thread.
void warmLauncherIcons(const LauncherModel &launcher)
{
    for (const LauncherApp &app : launcher.apps().mid(0, Dashboard::LauncherCell::kPerPage))
        (void)Icons::loading(app.iconName);
}

} // namespace

DashboardArea setupDashboard(const DashboardModels &models)
{
    if (LauncherModel *launcher = models.launcher) {
        warmLauncherIcons(*launcher);
        QObject::connect(launcher, &LauncherModel::appsChanged, launcher, [launcher] { warmLauncherIcons(*launcher); });
    }
    ToolPages::registerPage(Tab::dashboard,
        [models](NotchState &state, QWidget *parent) -> QWidget * { return new DashboardView(models, state, parent); });
    return {models};
}
