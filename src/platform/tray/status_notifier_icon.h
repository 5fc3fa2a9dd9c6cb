#pragma once

#include "platform/linux_backend.h"

#include "platform/dbus/session_bus.h"
#include "platform/tray/tray_icon.h"

#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QDBusMessage;

namespace StatusItemWire {
struct Layout;
}

// The app's item for a status-notifier host, on the app's own session connection: an
// org.kde.StatusNotifierItem object with its menu as a com.canonical.dbusmenu object, under a
// bus name of its own, registered with the watcher when made and again on a bus that came back.
// (Qt's own item asks once per run, on Qt's session connection, whether a host is there; that
// connection never follows a bus that started again.) The host draws the icon by its name where
// its themes, or the folder of themes named beside it, have it, else from the pictures sent; a
// click on the item is a tap, the context click or the host's menu shows the menu, whose
// entries carry the shortcuts of the menu's actions.
class StatusNotifierIcon final : public TrayIcon
{
    Q_OBJECT
public:
    static constexpr const char *kItemPath = "/StatusNotifierItem";
    static constexpr const char *kMenuPath = "/MenuBar";
    using Maker = std::function<TrayIcon *(const QIcon &icon, const QString &toolTip, QMenu *menu, QObject *parent)>;

    // iconThemePath: a folder of icon themes where the icon's name is looked up before the
    // host's own themes (the app's own icons, from the build tree or an install); may be empty.
    StatusNotifierIcon(SessionBus &bus, const QIcon &icon, const QString &toolTip, QMenu *menu,
        QString iconThemePath = {}, QObject *parent = nullptr);
    ~StatusNotifierIcon() override;

    // Makes the app's items on bus, their icon's name looked up in the app's own icon folder too.
    [[nodiscard]] static Maker forApp(SessionBus &bus);
    // A shortcut as the menu interface sends it: per key of the sequence, its modifiers and the
    // key by its keysym name ([["Control", "q"]]); nothing for a key without such a name.
    [[nodiscard]] static QList<QStringList> shortcutKeys(const QKeySequence &sequence);

    [[nodiscard]] QMenu *menu() const override { return m_menu; }
    [[nodiscard]] QString toolTip() const override { return m_toolTip; }
    [[nodiscard]] QIcon icon() const override { return m_icon; }
    void setIcon(const QIcon &icon) override;

    // The bus name the item is registered under.
    [[nodiscard]] QString serviceName() const { return m_service; }

private:
    class ExportedObject;

    // Exports the objects, owns the name and registers with the watcher on the bus now.
    void publish();
    void withdraw();
    bool handleItem(const QDBusMessage &message, const QDBusConnection &connection);
    bool handleMenu(const QDBusMessage &message, const QDBusConnection &connection);
    [[nodiscard]] QVariantMap itemProperties() const;
    [[nodiscard]] QList<QAction *> entries() const;
    [[nodiscard]] QAction *entry(int id) const;
    [[nodiscard]] StatusItemWire::Layout layout(int id, int depth, const QStringList &names) const;
    [[nodiscard]] QString layoutSignature() const;
    // The menu is about to open on the host: whether its entries changed since last told.
    bool aboutToShow();
    void signal(const char *path, const QString &interface, const QString &name, const QVariantList &args = {});

    SessionBus &m_bus;
    QIcon m_icon;
    QString m_toolTip;
    QString m_iconThemePath;
    QPointer<QMenu> m_menu;
    QString m_service;
    ExportedObject *m_item;
    ExportedObject *m_menuObject;
    quint32 m_revision = 1;
    QString m_lastLayout; // what the host was last told, to tell it again only on a change
};
