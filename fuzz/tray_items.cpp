// Tray items: the properties another program's StatusNotifierItem answers with (icons, tooltip,
// menu path, of the protocol's types or any other), the watcher's address entries and the
// menu layout it sends, all as they arrive over D-Bus. The bus name and object paths kept from
// them are sent a call, as the app sends them one.
#include "peer_bus.h"
#include "platform/tray/status_item.h"
#include "platform/tray/status_item_wire.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <fuzzer/FuzzedDataProvider.h>

using namespace StatusItemWire;

namespace {

QString text(FuzzedDataProvider &in, size_t max = 48)
{
    const std::string s = in.ConsumeRandomLengthString(max);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Pixels pixels(FuzzedDataProvider &in)
{
    Pixels p;
    // Mostly small sizes, so that some match their data; any int now and then.
    if (in.ConsumeBool()) {
        p.width = in.ConsumeIntegralInRange<int>(-1, 4);
        p.height = in.ConsumeIntegralInRange<int>(-1, 4);
    } else {
        p.width = in.ConsumeIntegral<int>();
        p.height = in.ConsumeIntegral<int>();
    }
    const size_t wanted = p.width > 0 && p.height > 0 && p.width <= 4 && p.height <= 4 && in.ConsumeBool()
        ? size_t(p.width) * size_t(p.height) * 4
        : in.ConsumeIntegralInRange<size_t>(0, 80);
    const std::vector<char> raw = in.ConsumeBytes<char>(wanted);
    p.argb = QByteArray(raw.data(), qsizetype(raw.size()));
    return p;
}

QList<Pixels> pixmaps(FuzzedDataProvider &in)
{
    QList<Pixels> list;
    for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n)
        list << pixels(in);
    return list;
}

Layout layout(FuzzedDataProvider &in, int depth);

QVariant value(FuzzedDataProvider &in, int depth)
{
    switch (in.ConsumeIntegralInRange<int>(0, depth > 4 ? 7 : 13)) {
    case 0:
        return text(in);
    case 1:
        return in.ConsumeIntegral<int>();
    case 2:
        return in.ConsumeBool();
    case 3:
        return in.ConsumeIntegral<quint32>();
    case 4:
        return in.ConsumeFloatingPoint<double>();
    case 5:
        return QVariant::fromValue(
            QDBusObjectPath(QStringLiteral("/Menu/") + QString::number(in.ConsumeIntegral<quint16>())));
    case 6:
        return QStringList {text(in), text(in)};
    case 7:
        return QVariant::fromValue(Odd {text(in), in.ConsumeIntegral<int>()});
    case 8:
        return QVariant::fromValue(pixmaps(in));
    case 9:
        return QVariant::fromValue(ToolTip {text(in), pixmaps(in), text(in), text(in)});
    case 10:
        return QVariant::fromValue(layout(in, depth + 1));
    case 11:
        return QVariant::fromValue(QDBusVariant(value(in, depth + 1)));
    case 12: {
        QVariantMap map;
        for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n)
            map.insert(text(in, 12), value(in, depth + 1));
        return map;
    }
    default: {
        const std::vector<char> raw = in.ConsumeBytes<char>(in.ConsumeIntegralInRange<size_t>(0, 32));
        return QByteArray(raw.data(), qsizetype(raw.size()));
    }
    }
}

Layout layout(FuzzedDataProvider &in, int depth)
{
    Layout l;
    l.id = in.ConsumeIntegral<int>();
    for (const char *key : {"label", "enabled", "visible", "type", "toggle-type", "toggle-state"})
        if (in.ConsumeBool())
            l.props.insert(QString::fromLatin1(key), value(in, depth + 1));
    // Deeper than the reader follows, now and then.
    for (int n = depth > 10 ? 0 : in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n)
        l.children << QDBusVariant(in.ConsumeIntegralInRange<int>(0, 4) == 0
                ? value(in, depth + 1)
                : QVariant::fromValue(layout(in, depth + 1)));
    return l;
}

int depthOf(const StatusMenuEntry &entry)
{
    int deepest = 0;
    for (const StatusMenuEntry &child : entry.children)
        deepest = std::max(deepest, depthOf(child) + 1);
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = [] {
        fuzz::app();
        StatusItemWire::registerTypes();
        return true;
    }();
    (void)registered;
    FuzzedDataProvider in(data, size);

    // An address that is kept is one libdbus takes: a call is built and sent to it.
    const std::optional<StatusItems::Address> parsed = StatusItems::parseAddress(text(in, 64));
    if (parsed)
        fuzz::PeerBus::instance().sendTo(parsed->service, parsed->path);
    const StatusItems::Address address
        = parsed.value_or(StatusItems::Address {QStringLiteral(":1.1"), QStringLiteral("/StatusNotifierItem")});
    (void)StatusItems::menuLabel(text(in, 64));

    QVariantMap props;
    for (const char *key :
        {"Id", "Title", "Status", "IconName", "IconThemePath", "IconPixmap", "ToolTip", "Menu", "ItemIsMenu"})
        if (in.ConsumeBool())
            props.insert(QString::fromLatin1(key), value(in, 0));
    const QVariant menu = in.ConsumeBool() ? QVariant::fromValue(layout(in, 0)) : value(in, 0);
    const QVariant icons = in.ConsumeBool() ? QVariant::fromValue(pixmaps(in)) : value(in, 0);

    fuzz::PeerBus::instance().deliver({props, menu, icons}, [&](const QVariantList &args) {
        FUZZ_CHECK(args.size() == 3);
        const StatusItem item = StatusItems::readItem(address, qdbus_cast<QVariantMap>(args.at(0)));
        if (!item.menuPath.isEmpty())
            fuzz::PeerBus::instance().sendTo(item.service, item.menuPath);
        for (const StatusItemPixels &p : item.pixmaps)
            FUZZ_CHECK(p.width > 0 && p.height > 0 && p.argb.size() == qsizetype(p.width) * p.height * 4);
        // As fetchMenu reads GetLayout's answer: whatever structure or array the item sent.
        if (args.at(1).canConvert<QDBusArgument>())
            FUZZ_CHECK(depthOf(StatusItems::readLayout(args.at(1).value<QDBusArgument>())) <= 9);
        if (args.at(2).canConvert<QDBusArgument>())
            (void)StatusItems::readPixmaps(args.at(2).value<QDBusArgument>());
    });
    return 0;
}
