#include "platform/tray/status_item.h"

#include "platform/dbus/peer_address.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace StatusItems {

namespace {
constexpr int kMaxSide = 1024;
constexpr int kMaxDepth = 8;
constexpr int kMaxEntries = 500;

// Reading a value of another shape than the one asked for aborts inside libdbus: every value
// an item sends is checked against the protocol's signature before it is taken apart.
bool shaped(const QDBusArgument &argument, QLatin1String signature)
{
    return argument.currentSignature() == signature;
}
} // namespace

std::optional<Address> parseAddress(const QString &entry)
{
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    Address address {
        slash < 0 ? entry : entry.left(slash), slash < 0 ? QStringLiteral("/StatusNotifierItem") : entry.mid(slash)};
    if (!PeerAddress::isBusName(address.service) || !PeerAddress::isObjectPath(address.path))
        return std::nullopt;
    return address;
}

QString menuLabel(const QString &dbusLabel)
{
    QString out;
    out.reserve(dbusLabel.size() + 2);
    bool marked = false;
    for (qsizetype i = 0; i < dbusLabel.size(); ++i) {
        const QChar c = dbusLabel.at(i);
        if (c == QLatin1Char('&')) {
            out += QStringLiteral("&&");
        } else if (c == QLatin1Char('_') && i + 1 < dbusLabel.size()) {
            if (dbusLabel.at(i + 1) == QLatin1Char('_')) {
                out += QLatin1Char('_');
                ++i;
            } else if (!marked) {
                out += QLatin1Char('&');
                marked = true;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QList<StatusItemPixels> readPixmaps(const QDBusArgument &argument)
{
    QList<StatusItemPixels> out;
    if (!shaped(argument, QLatin1String("a(iiay)")))
        return out;
    argument.beginArray();
    while (!argument.atEnd()) {
        StatusItemPixels pixels;
        argument.beginStructure();
        argument >> pixels.width >> pixels.height >> pixels.argb;
        argument.endStructure();
        const bool sane = pixels.width > 0 && pixels.height > 0 && pixels.width <= kMaxSide && pixels.height <= kMaxSide
            && pixels.argb.size() == qsizetype(pixels.width) * pixels.height * 4;
        if (sane)
            out << pixels;
    }
    argument.endArray();
    return out;
}

bool isLayout(const QDBusArgument &argument)
{
    return shaped(argument, QLatin1String("(ia{sv}av)"));
}

StatusMenuEntry readLayout(const QDBusArgument &argument, int depth)
{
    StatusMenuEntry entry;
    if (!isLayout(argument)) {
        entry.id = -1;
        return entry;
    }
    QVariantMap props;
    argument.beginStructure();
    argument >> entry.id >> props;
    entry.label = menuLabel(props.value(QStringLiteral("label")).toString());
    entry.enabled = props.value(QStringLiteral("enabled"), true).toBool();
    entry.separator = props.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    const QString toggle = props.value(QStringLiteral("toggle-type")).toString();
    entry.checkable = toggle == QLatin1String("checkmark") || toggle == QLatin1String("radio");
    entry.checked = props.value(QStringLiteral("toggle-state")).toInt() == 1;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        if (depth >= kMaxDepth || entry.children.size() >= kMaxEntries)
            continue;
        const QVariant value = child.variant();
        if (!value.canConvert<QDBusArgument>() || !isLayout(value.value<QDBusArgument>()))
            continue;
        // Invisible entries are not shown at all.
        StatusMenuEntry read = readLayout(value.value<QDBusArgument>(), depth + 1);
        if (read.id >= 0)
            entry.children << read;
    }
    argument.endArray();
    argument.endStructure();
    if (!props.value(QStringLiteral("visible"), true).toBool())
        entry.id = -1; // the parent drops it
    return entry;
}

namespace {

QString readToolTip(const QVariant &value)
{
    // (sa(iiay)ss): icon name, icon pixmaps, title, description.
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (!shaped(arg, QLatin1String("(sa(iiay)ss)")))
        return {};
    QString iconName, title, text;
    arg.beginStructure();
    arg >> iconName;
    (void)readPixmaps(arg);
    arg >> title >> text;
    arg.endStructure();
    return title;
}

} // namespace

StatusItem readItem(const Address &address, const QVariantMap &props)
{
    StatusItem item;
    item.service = address.service;
    item.path = address.path;
    item.id = props.value(QStringLiteral("Id")).toString();
    item.title = props.value(QStringLiteral("Title")).toString();
    item.status = props.value(QStringLiteral("Status")).toString();
    item.iconName = props.value(QStringLiteral("IconName")).toString();
    item.iconThemePath = props.value(QStringLiteral("IconThemePath")).toString();
    const QVariant pixmaps = props.value(QStringLiteral("IconPixmap"));
    if (pixmaps.canConvert<QDBusArgument>())
        item.pixmaps = readPixmaps(pixmaps.value<QDBusArgument>());
    item.tooltip = readToolTip(props.value(QStringLiteral("ToolTip")));
    const QVariant menu = props.value(QStringLiteral("Menu"));
    item.menuPath = menu.canConvert<QDBusObjectPath>() ? menu.value<QDBusObjectPath>().path() : menu.toString();
    if (item.menuPath == QLatin1String("/") || !PeerAddress::isObjectPath(item.menuPath))
        item.menuPath.clear();
    item.itemIsMenu = props.value(QStringLiteral("ItemIsMenu")).toBool();
    return item;
}

} // namespace StatusItems
