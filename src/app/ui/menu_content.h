#pragma once

#include <QMenu>

#include <functional>

class NotchOverlayController;
class QSystemTrayIcon;

// The menu of the app's tray item: open the notch, the focus timer, the recap, support,
// updates, settings and quit. Items whose tool is not built in are shown and do nothing.
class MenuContent final : public QMenu
{
    Q_OBJECT
public:
    explicit MenuContent(std::function<NotchOverlayController *()> overlay, QWidget *parent = nullptr);

    [[nodiscard]] QAction *item(const QString &title) const;

private:
    std::function<NotchOverlayController *()> m_overlay;
};

// Shows the tray item where the desktop has a tray; logs once where it has none.
namespace Tray {
QSystemTrayIcon *install(MenuContent *menu, QObject *parent);
}
