#include "tools/ui/setup_system_monitors.h"

#include "components/tool_pages.h"
#include "core/env_flags.h"
#include "tools/battery_monitor.h"
#include "tools/dev_server_monitor.h"
#include "tools/system_stats_monitor.h"

#include "platform/toggles/desktop_toggle_backends.h"
#include "tools/menu_bar_icons.h"
#include "tools/ui/dev_servers_view.h"
#include "tools/ui/menu_bar_view.h"
#include "tools/ui/stats_view.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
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

void setupSystemMonitors()
{
    ToolPages::registerPage(Tab::stats, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new StatsView(SystemStatsMonitor::shared(), state, parent);
    });
    ToolPages::registerPage(Tab::devServers, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new DevServersView(DevServerMonitor::shared(), state, parent);
    });
    ToolPages::registerPage(Tab::menuBar, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new MenuBarView(MenuBarIcons::shared(), state, parent);
    });
    MenuBarIcons::shared().showMenu = &showTrayMenu;
    DesktopToggleBackends::clipboardWriter = [](const QString &file) {
        const QImage image(file);
        if (image.isNull())
            return false;
        QGuiApplication::clipboard()->setImage(image);
        return true;
    };
    MenuBarIcons::shared().anchor = [] {
        const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect();
        return std::pair<int, int> {screen.center().x(), screen.top() + 36};
    };
    BatteryMonitor::shared().start();

    // Stop the dev server on a port shortly after start-up; the scan runs on the monitor's
    // worker, and the stop acts on its answer.
    DevServerMonitor::shared().scheduleStopPort(EnvFlags::value("PERCHKIT_TEST_STOP_PORT"));
}
