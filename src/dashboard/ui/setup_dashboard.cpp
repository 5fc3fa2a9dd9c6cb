#include "dashboard/ui/setup_dashboard.h"

#include "components/tool_pages.h"
#include "dashboard/ui/dashboard_view.h"

DashboardArea setupDashboard(const DashboardModels &models)
{
    ToolPages::registerPage(Tab::dashboard,
        [models](NotchState &state, QWidget *parent) -> QWidget * { return new DashboardView(models, state, parent); });
    return {models};
}
