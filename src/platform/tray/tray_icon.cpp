/*
 * Wraps Qt's QSystemTrayIcon, which alone holds the icon, tooltip and menu; the getters read them
 * back from it, so there is no second copy to keep in step.
 */
#include "platform/tray/tray_icon.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

SystemTrayIcon::SystemTrayIcon(const QIcon &icon, const QString &toolTip, QMenu *menu, QObject *parent)
    : TrayIcon(parent)
    , m_icon(new QSystemTrayIcon(icon, this))
{
    m_icon->setToolTip(toolTip);
    m_icon->setContextMenu(menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a context or double click, are not passed on as taps.
        if (reason == QSystemTrayIcon::Trigger)
            emit tapped();
    });
    m_icon->show();
}

QMenu *SystemTrayIcon::menu() const
{
    return m_icon->contextMenu();
}

QString SystemTrayIcon::toolTip() const
{
    return m_icon->toolTip();
}

QIcon SystemTrayIcon::icon() const
{
    return m_icon->icon();
}

void SystemTrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}
