#pragma once

#include <QObject>

class QIcon;
class QMenu;
class QSystemTrayIcon;

// The app's own item in the desktop's tray, shown from the moment it is made: an icon, a tooltip,
// a menu, and a tap.
class TrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual QMenu *menu() const = 0;
    [[nodiscard]] virtual QString toolTip() const = 0;
    [[nodiscard]] virtual QIcon icon() const = 0;
    virtual void setIcon(const QIcon &icon) = 0;

signals:
    // A plain click on the item (the menu opens by itself on the context click).
    void tapped();
};

// The item as Qt shows it. Qt decides once per run, at the first item, whether items go to a
// status-notifier host (asked on Qt's own session connection) or dock in an embedding tray: the
// app makes one only where no status-notifier host is, so it docks.
class SystemTrayIcon final : public TrayIcon
{
    Q_OBJECT
public:
    SystemTrayIcon(const QIcon &icon, const QString &toolTip, QMenu *menu, QObject *parent = nullptr);

    [[nodiscard]] QMenu *menu() const override;
    [[nodiscard]] QString toolTip() const override;
    [[nodiscard]] QIcon icon() const override;
    void setIcon(const QIcon &icon) override;

private:
    QSystemTrayIcon *m_icon;
};
