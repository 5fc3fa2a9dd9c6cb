#include "tools/ui/setup_system_monitors.h"

#include "components/tool_pages.h"
#include "core/env_flags.h"
#include "tools/battery_monitor.h"
#include "tools/dev_server_monitor.h"
#include "tools/system_stats_monitor.h"
#include "tools/ui/dev_servers_view.h"
#include "tools/ui/stats_view.h"

void setupSystemMonitors()
{
    ToolPages::registerPage(Tab::stats, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new StatsView(SystemStatsMonitor::shared(), state, parent);
    });
    ToolPages::registerPage(Tab::devServers, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new DevServersView(DevServerMonitor::shared(), state, parent);
    });
    BatteryMonitor::shared().start();

    // Stop the dev server on a port shortly after start-up; the scan runs on the monitor's
    // worker, and the stop acts on its answer.
    DevServerMonitor::shared().scheduleStopPort(EnvFlags::value("PERCHKIT_TEST_STOP_PORT"));
}
