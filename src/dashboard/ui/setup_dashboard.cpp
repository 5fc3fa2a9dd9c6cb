#include "dashboard/ui/setup_dashboard.h"

#include "components/tool_pages.h"
#include "dashboard/ui/dashboard_view.h"

void setupDashboard()
{
    ToolPages::registerPage(Tab::dashboard, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new DashboardView(DashboardModels::shared(), state, parent);
    });
}
