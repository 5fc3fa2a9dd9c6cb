#include "tools/ui/setup_tools.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "platform/toggles/toggle_backend.h"
#include "tools/battery_monitor.h"
#include "tools/dev_server_monitor.h"
#include "tools/launcher_model.h"
#include "tools/menu_bar_icons.h"
#include "tools/quick_toggles.h"
#include "tools/system_stats_monitor.h"
#include "tools/ui/dev_servers_view.h"
#include "tools/ui/menu_bar_view.h"
#include "tools/ui/stats_view.h"
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace {

void addEntries(QMenu *menu, const QList<StatusMenuEntry> &entries, const std::shared_ptr<std::optional<int>> &chosen)
{
    for (const StatusMenuEntry &entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        if (!entry.children.isEmpty()) {
            QMenu *sub = menu->addMenu(entry.label);
            sub->setEnabled(entry.enabled);
            addEntries(sub, entry.children, chosen);
            continue;
        }
        QAction *action = menu->addAction(entry.label);
        action->setEnabled(entry.enabled);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
        const int id = entry.id;
        QObject::connect(action, &QAction::triggered, menu, [chosen, id] { *chosen = id; });
    }
}

// An item's menu, just under the notch.
void showTrayMenu(const StatusMenuEntry &root, std::function<void(std::optional<int>)> done)
{
    auto *menu = new QMenu;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto chosen = std::make_shared<std::optional<int>>();
    addEntries(menu, root.children, chosen);
    // The choice is handed on once the menu has closed (a triggered action closes it).
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu, chosen, done] {
        QMetaObject::invokeMethod(
            menu, [chosen, done] { done(*chosen); }, Qt::QueuedConnection);
    });
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
    const QSize size = menu->sizeHint();
    menu->popup(QPoint(screen.center().x() - size.width() / 2, screen.top() + 36));
}

} // namespace

SystemMonitorsArea::SystemMonitorsArea() = default;
SystemMonitorsArea::SystemMonitorsArea(SystemMonitorsArea &&) noexcept = default;
SystemMonitorsArea &SystemMonitorsArea::operator=(SystemMonitorsArea &&) noexcept = default;
SystemMonitorsArea::~SystemMonitorsArea() = default;

SystemMonitorsArea setupSystemMonitors(const SystemMonitorsContext &ctx)
{
    const AppContext &app = ctx.app;
    SystemMonitorsArea area;
    area.stats = std::make_unique<SystemStatsMonitor>(ctx.counters, ctx.power, app.clock);
    area.battery = std::make_unique<BatteryMonitor>(ctx.power, app.activities);
    area.devServers = std::make_unique<DevServerMonitor>(
        DevServerMonitor::Dependencies {ctx.listeners, ctx.signaller, app.clock, ctx.ownPid, QDir::homePath()});
    area.menuBar = std::make_unique<MenuBarIcons>(MenuBarIcons::Dependencies {ctx.trayIcons, app.clock});

    SystemStatsMonitor &stats = *area.stats;
    DevServerMonitor &devServers = *area.devServers;
    MenuBarIcons &menuBar = *area.menuBar;
    ToolPages::registerPage(Tab::stats,
        [&stats](NotchState &state, QWidget *parent) -> QWidget * { return new StatsView(stats, state, parent); });
    ToolPages::registerPage(
        Tab::devServers, [&devServers, &opener = app.opener](NotchState &state, QWidget *parent) -> QWidget * {
            return new DevServersView(devServers, opener, state, parent);
        });
    ToolPages::registerPage(Tab::menuBar, [&menuBar](NotchState &state, QWidget *parent) -> QWidget * {
        return new MenuBarView(menuBar, state, parent);
    });
    menuBar.showMenu = &showTrayMenu;
    menuBar.anchor = [] {
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
        return std::pair<int, int> {screen.center().x(), screen.top() + 36};
    };
    area.battery->start();
    return area;
}

DesktopToolsArea::DesktopToolsArea() = default;
DesktopToolsArea::DesktopToolsArea(DesktopToolsArea &&) noexcept = default;
DesktopToolsArea &DesktopToolsArea::operator=(DesktopToolsArea &&) noexcept = default;
DesktopToolsArea::~DesktopToolsArea() = default;

DesktopToolsArea setupDesktopTools(const DesktopToolsContext &ctx)
{
    const AppContext &app = ctx.app;
    DesktopToolsArea area;
    area.launcher = std::make_unique<LauncherModel>(ctx.launcher);
    area.launcher->start();
    area.toggles = std::make_unique<QuickToggles>(
        QuickToggles::Dependencies {ctx.toggles, app.clock, &app.notifier, ctx.desktopDir});
    // Nothing the toggles hold may outlive the app.
    QuickToggles &toggles = *area.toggles;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &toggles, [&toggles] { toggles.releaseAll(); });
    return area;
}
