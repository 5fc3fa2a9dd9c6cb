#include "app/ui/menu_content.h"

#include "app/notch_overlay_controller.h"
#include "app/shell_actions.h"
#include "components/icons.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/tray/tray_icon.h"
#include "platform/tray/tray_presence.h"

#include <QApplication>

namespace {
void run(const std::function<void()> &action)
{
    if (action)
        action();
}
} // namespace

MenuContent::MenuContent(AppSettings &settings, std::function<NotchOverlayController *()> overlay, QWidget *parent)
    : QMenu(parent)
    , m_overlay(std::move(overlay))
{
    addAction(QStringLiteral("Open notch"), this, [this] {
        if (NotchOverlayController *c = m_overlay ? m_overlay() : nullptr)
            c->setExpanded(true, QStringLiteral("unspecified"), true);
    });
    addAction(QStringLiteral("Start / pause focus timer"), this, [] { run(ShellActions::shared().toggleFocusTimer); });
    addAction(QStringLiteral("Your Wrapped…"), this, [] { run(ShellActions::shared().showWrapped); });
    addAction(QStringLiteral("Email Support…"), this, [] { run(ShellActions::shared().emailSupport); });
    addSeparator();
    QAction *updates
        = addAction(QStringLiteral("Check for Updates…"), this, [] { run(ShellActions::shared().checkForUpdates); });
    connect(this, &QMenu::aboutToShow, this,
        [updates] { updates->setEnabled(bool(ShellActions::shared().checkForUpdates)); });
    QAction *settingsItem = addAction(QStringLiteral("Settings…"), this, [&settings] {
        settings.setSettingsTab(AppSettings::SettingsTab::general);
        run(ShellActions::shared().showSettings);
    });
    settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addSeparator();
    QAction *quit = addAction(QStringLiteral("Quit Velmora"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

QAction *MenuContent::item(const QString &title) const
{
    for (QAction *a : actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

TrayItem::TrayItem(MenuContent *menu, TrayPresence &presence, std::function<bool()> embeddingTray, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
{
    // Qt decides once per run whether the status-notifier tray exists: ask it only once a tray
    // is known to be there.
    if (presence.isAvailable() || (embeddingTray && embeddingTray())) {
        show();
        return;
    }
    DebugLog::write(QStringLiteral("app: no system tray yet; the menu shows when one appears"));
    connect(&presence, &TrayPresence::availableChanged, this, [this](bool available) {
        if (available && !m_icon) {
            DebugLog::write(QStringLiteral("app: a system tray appeared; showing the menu"));
            show();
        }
    });
}

void TrayItem::show()
{
    m_icon = new TrayIcon(QIcon(Icons::pixmap(QStringLiteral("rectangle.topthird.inset.filled"), 22, Qt::white, 2.0)),
        QStringLiteral("Velmora"), m_menu, this);
    connect(m_icon, &TrayIcon::tapped, m_menu, [menu = m_menu] { menu->popup(QCursor::pos()); });
}
