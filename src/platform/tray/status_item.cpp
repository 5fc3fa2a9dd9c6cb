#include "platform/tray/status_item.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QVariantMap>

namespace StatusItems {

namespace {
constexpr int kMaxSide = 1024;
constexpr int kMaxDepth = 8;
constexpr int kMaxEntries = 500;
} // namespace

Address parseAddress(const QString &entry)
{
    const QString kDefaultPath = QStringLiteral("/StatusNotifierItem");
    if (entry.startsWith(QLatin1Char('/')))
        return {{}, entry};
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {entry, kDefaultPath};
    return {entry.left(slash), entry.mid(slash)};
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
    // Reading a value of another shape member by member would misread it.
    if (argument.currentSignature() != QLatin1String("a(iiay)"))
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

StatusMenuEntry readLayout(const QDBusArgument &argument, int depth)
{
    StatusMenuEntry entry;
    if (argument.currentSignature() != QLatin1String("(ia{sv}av)")) {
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
        if (!value.canConvert<QDBusArgument>())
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

} // namespace StatusItems
