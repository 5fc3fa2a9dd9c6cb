#include "platform/tray/tray_icon.h"

#include <QMenu>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(const QIcon &icon, const QString &toolTip, QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(icon, this))
{
    m_icon->setToolTip(toolTip);
    m_icon->setContextMenu(menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit tapped();
    });
    m_icon->show();
}

QMenu *TrayIcon::menu() const
{
    return m_icon->contextMenu();
}

QString TrayIcon::toolTip() const
{
    return m_icon->toolTip();
}

QIcon TrayIcon::icon() const
{
    return m_icon->icon();
}

void TrayIcon::setIcon(const QIcon &icon)
{
    m_icon->setIcon(icon);
}
