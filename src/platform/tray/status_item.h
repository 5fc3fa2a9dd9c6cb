#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QDBusArgument;

// One picture of a tray item: ARGB32 in network byte order, as the item sends it.
struct StatusItemPixels
{
    int width = 0;
    int height = 0;
    QByteArray argb;
    friend bool operator==(const StatusItemPixels &, const StatusItemPixels &) = default;
};

// Another application's tray item, as its StatusNotifierItem object describes itself.
struct StatusItem
{
    QString service; // bus name the item lives on
    QString path; // its object path
    QString id;
    QString title;
    QString status; // "Active", "Passive" or "NeedsAttention"
    QString tooltip; // the tooltip's title
    QString iconName;
    QString iconThemePath;
    QList<StatusItemPixels> pixmaps;
    QString menuPath; // com.canonical.dbusmenu object, empty without a menu
    bool itemIsMenu = false;
    friend bool operator==(const StatusItem &, const StatusItem &) = default;
};

// One entry of an item's menu (com.canonical.dbusmenu layout), visible ones only.
struct StatusMenuEntry
{
    int id = 0;
    QString label; // with '&' before the mnemonic, as a Qt menu wants it
    bool enabled = true;
    bool separator = false;
    bool checkable = false;
    bool checked = false;
    QList<StatusMenuEntry> children;
};

namespace StatusItems {

// A RegisteredStatusNotifierItems entry: "service/path" or "service" (the default path).
struct Address
{
    QString service;
    QString path;
};
// Nothing for an entry no call can be addressed to: a malformed bus name or object path, or a
// bare object path owned by the registering connection, as some toolkits send (no service).
[[nodiscard]] std::optional<Address> parseAddress(const QString &entry);

// dbusmenu labels mark the mnemonic with '_'; Qt menus use '&'.
[[nodiscard]] QString menuLabel(const QString &dbusLabel);

// The pictures of an "a(iiay)" value; entries whose size does not match their data, or that are
// absurdly large, are dropped.
[[nodiscard]] QList<StatusItemPixels> readPixmaps(const QDBusArgument &argument);

// An item as its org.kde.StatusNotifierItem properties (GetAll) describe it; values of another
// type than the protocol's read as empty, and so does a menu that is no object path.
[[nodiscard]] StatusItem readItem(const Address &address, const QVariantMap &properties);

// Whether the value is a menu layout "(ia{sv}av)".
[[nodiscard]] bool isLayout(const QDBusArgument &argument);
// The layout "(ia{sv}av)" of GetLayout as a tree of visible entries; children of another shape
// are left out, and a value of another shape reads as an invisible entry (id -1).
[[nodiscard]] StatusMenuEntry readLayout(const QDBusArgument &argument, int depth = 0);

} // namespace StatusItems
