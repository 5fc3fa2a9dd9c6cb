#pragma once

#include <QObject>

class QIcon;
class QMenu;
class QSystemTrayIcon;

// The app's own item in the desktop's tray, shown from the moment it is made: an icon, a tooltip,
// a menu, and a tap.
class TrayIcon final : public QObject
{
    Q_OBJECT
public:
    TrayIcon(const QIcon &icon, const QString &toolTip, QMenu *menu, QObject *parent = nullptr);

    [[nodiscard]] QMenu *menu() const;
    [[nodiscard]] QString toolTip() const;
    [[nodiscard]] QIcon icon() const;
    void setIcon(const QIcon &icon);

signals:
    // A plain click on the item (the menu opens by itself on the context click).
    void tapped();

private:
    QSystemTrayIcon *m_icon;
};
