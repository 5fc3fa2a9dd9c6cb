#include "app/ui/menu_content.h"

#include "app/notch_overlay_controller.h"
#include "components/icons.h"
#include "core/app_settings.h"
#include "core/debug_log.h"
#include "core/shell_actions.h"
#include "platform/tray/tray_icon.h"
#include "platform/tray/tray_presence.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>

MenuContent::MenuContent(
    AppSettings &settings, NotchOverlayController *overlay, const ShellActions &actions, QWidget *parent)
    : QMenu(parent)
    , m_overlay(overlay)
{
    addAction(QStringLiteral("Open notch"), this, [this] {
        if (m_overlay)
            m_overlay->setExpanded(true, QStringLiteral("unspecified"), true);
    });
    addAction(
        QStringLiteral("Start / pause focus timer"), this, [&actions] { ShellActions::run(actions.toggleFocusTimer); });
    addAction(QStringLiteral("Your Wrapped…"), this, [&actions] { ShellActions::run(actions.showWrapped); });
    addAction(QStringLiteral("Email Support…"), this, [&actions] { ShellActions::run(actions.emailSupport); });
    addSeparator();
    QAction *updates = addAction(
        QStringLiteral("Check for Updates…"), this, [&actions] { ShellActions::run(actions.checkForUpdates); });
    connect(
        this, &QMenu::aboutToShow, this, [updates, &actions] { updates->setEnabled(bool(actions.checkForUpdates)); });
    QAction *settingsItem = addAction(QStringLiteral("Settings…"), this, [&settings, &actions] {
        settings.setSettingsTab(AppSettings::SettingsTab::general);
        ShellActions::run(actions.showSettings);
    });
    settingsItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addSeparator();
    QAction *quit = addAction(QStringLiteral("Quit Velmora"), qApp, &QCoreApplication::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void MenuContent::showEvent(QShowEvent *event)
{
    QMenu::showEvent(event);
    // Where the menu opened and each item is: a test finds them there.
    if (!DebugLog::isOn())
        return;
    const auto place = [](const QRect &r) {
        return QStringLiteral("at %1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    DebugLog::write(QStringLiteral("menu: shown ") + place(geometry()));
    for (QAction *a : actions())
        if (!a->isSeparator())
            DebugLog::write(QStringLiteral("menu: item \"%1\" ").arg(a->text())
                + place(actionGeometry(a).translated(geometry().topLeft())));
}

void MenuContent::keyPressEvent(QKeyEvent *event)
{
    const QKeySequence pressed(event->keyCombination());
    for (QAction *a : actions()) {
        if (a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
            // Closed first, as a chosen item closes it.
            hide();
            a->trigger();
            return;
        }
    }
    QMenu::keyPressEvent(event);
}

QAction *MenuContent::item(const QString &title) const
{
    for (QAction *a : actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

TrayItem::TrayItem(MenuContent *menu, TrayPresence &presence, TrayLook look, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_presence(presence)
    , m_look(std::move(look))
{
    connect(&presence, &TrayPresence::availableChanged, this, [this](bool available) {
        if (available) {
            showOnceATrayIsThere();
            if (std::exchange(m_watcherRestarted, false))
                registerAgain();
        }
        moveToTheTrayThere();
    });
    // A watcher that ends takes the items registered with it; the one that follows knows none.
    connect(&presence, &TrayPresence::watcherChanged, this, [this](bool present) {
        if (!present && m_icon && m_viaNotifier)
            m_watcherRestarted = true;
    });
    // Qt asks the watcher once whether to show the item through it: the item waits for the
    // presence's own first answer, so both agree on the kind of tray.
    if (presence.isSettled())
        showAtStart();
    else
        connect(&presence, &TrayPresence::settled, this, &TrayItem::showAtStart, Qt::SingleShotConnection);
}

void TrayItem::showAtStart()
{
    if (!showWhereATrayIs())
        DebugLog::write(QStringLiteral("app: no system tray yet; the menu shows when one appears"));
}

bool TrayItem::showWhereATrayIs()
{
    if (m_icon)
        return true;
    if (!m_presence.isSettled())
        return false;
    // Qt decides once per run whether the status-notifier tray exists: ask it only once a tray
    // is known to be there.
    m_embeddingTray = m_look.embeddingTray && m_look.embeddingTray();
    if (!m_presence.isAvailable() && !m_embeddingTray)
        return false;
    show();
    return true;
}

void TrayItem::showOnceATrayIsThere()
{
    if (!m_icon && showWhereATrayIs())
        DebugLog::write(QStringLiteral("app: a system tray appeared; showing the menu"));
}

void TrayItem::embeddingTrayChanged()
{
    const bool there = m_look.embeddingTray && m_look.embeddingTray();
    if (there != std::exchange(m_embeddingTray, there))
        DebugLog::write(
            there ? QStringLiteral("app: an embedding tray is there") : QStringLiteral("app: the embedding tray went"));
    // An item already shown follows a tray that is replaced by itself (Qt docks it again).
    if (m_icon) {
        moveToTheTrayThere();
        refreshLook();
    } else {
        showOnceATrayIsThere();
    }
}

void TrayItem::moveToTheTrayThere()
{
    // Only the app's own status-notifier item can move: Qt keeps the kind it chose.
    if (!m_icon || !m_look.notifierItem)
        return;
    const bool host = m_presence.isAvailable();
    if (host == m_viaNotifier || (!host && !m_embeddingTray))
        return; // where it is, or nowhere else to go (a host that comes back takes it again)
    delete std::exchange(m_icon, nullptr);
    show();
    DebugLog::write(host
            ? QStringLiteral("app: a status-notifier host is there; the tray item moves to it")
            : QStringLiteral("app: the status-notifier host went; the tray item moves to the embedding tray"));
}

void TrayItem::registerAgain()
{
    // A watcher that started again (or on a session bus that came back) and has a host knows no
    // item: Qt does not register its item with it again, so the item is made anew, and the new
    // one registers.
    if (!m_icon || !m_viaNotifier)
        return;
    delete std::exchange(m_icon, nullptr);
    show();
    DebugLog::write(QStringLiteral("app: a status-notifier watcher started; the tray item registers with it"));
}

void TrayItem::show()
{
    const QString toolTip = QStringLiteral("Velmora");
    if (m_look.notifierItem) {
        // The app's own item where a host is; Qt's only where none is, so Qt's once-per-run
        // choice, made at its first item, is the embedding tray's.
        m_viaNotifier = m_presence.isAvailable();
        const QIcon icon = currentIcon();
        m_icon = m_viaNotifier ? m_look.notifierItem(icon, toolTip, m_menu, this)
                               : new SystemTrayIcon(icon, toolTip, m_menu, this);
    } else {
        // The kind of tray Qt chose for the item: once for the run, so an item made again keeps it.
        m_viaNotifier = m_viaNotifier || m_presence.isAvailable();
        m_icon = new SystemTrayIcon(currentIcon(), toolTip, m_menu, this);
    }
    connect(m_icon, &TrayIcon::tapped, m_menu, [menu = m_menu] { menu->popup(QCursor::pos()); });
    // The desktop's text colour stands in for a tray that names none, and follows the desktop.
    qApp->installEventFilter(this);
}

QIcon TrayItem::currentIcon()
{
    QColor ink;
    QString source;
    if (m_viaNotifier) {
        // The host draws the named symbolic icon in its own colours where its theme has it; these
        // pixels are for the hosts that do not, whose panels are mostly dark.
        ink = Qt::white;
        source = QStringLiteral("for a status-notifier host");
    } else if (const auto asked = m_look.embeddingTrayColor ? m_look.embeddingTrayColor() : std::nullopt) {
        ink = *asked;
        source = QStringLiteral("the tray's own colour");
    } else {
        ink = QGuiApplication::palette().color(QPalette::WindowText);
        source = QStringLiteral("the desktop's text colour");
    }
    if (ink != m_drawnIn)
        DebugLog::write(QStringLiteral("app: tray icon drawn in %1 (%2)").arg(ink.name(), source));
    m_drawnIn = ink;
    return Icons::namedSymbol(
        QStringLiteral("rectangle.topthird.inset.filled"), ink, QString::fromLatin1(kSymbolicIconName));
}

void TrayItem::refreshLook()
{
    if (!m_icon)
        return;
    const QColor before = m_drawnIn;
    const QIcon icon = currentIcon();
    if (m_drawnIn != before)
        m_icon->setIcon(icon);
}

bool TrayItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        refreshLook();
    return QObject::eventFilter(watched, event);
}
