#pragma once

// The structures a tray item sends (pictures, tooltip, menu layout) and one of another shape,
// marshalled as the protocol has them: for tests and fuzz targets that play an item.

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QVariantMap>

namespace StatusItemWire {

struct Pixels // (iiay)
{
    int width = 0;
    int height = 0;
    QByteArray argb;
};

struct ToolTip // (sa(iiay)ss)
{
    QString iconName;
    QList<Pixels> pixmaps;
    QString title;
    QString text;
};

struct Layout // (ia{sv}av)
{
    int id = 0;
    QVariantMap props;
    QList<QDBusVariant> children;
};

struct Odd // (si): a structure where the protocol has another
{
    QString text;
    int number = 0;
};

inline QDBusArgument &operator<<(QDBusArgument &a, const Pixels &p)
{
    a.beginStructure();
    a << p.width << p.height << p.argb;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, Pixels &p)
{
    a.beginStructure();
    a >> p.width >> p.height >> p.argb;
    a.endStructure();
    return a;
}
inline QDBusArgument &operator<<(QDBusArgument &a, const ToolTip &t)
{
    a.beginStructure();
    a << t.iconName << t.pixmaps << t.title << t.text;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, ToolTip &t)
{
    a.beginStructure();
    a >> t.iconName >> t.pixmaps >> t.title >> t.text;
    a.endStructure();
    return a;
}
inline QDBusArgument &operator<<(QDBusArgument &a, const Layout &l)
{
    a.beginStructure();
    a << l.id << l.props << l.children;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, Layout &l)
{
    a.beginStructure();
    a >> l.id >> l.props >> l.children;
    a.endStructure();
    return a;
}
inline QDBusArgument &operator<<(QDBusArgument &a, const Odd &o)
{
    a.beginStructure();
    a << o.text << o.number;
    a.endStructure();
    return a;
}
inline const QDBusArgument &operator>>(const QDBusArgument &a, Odd &o)
{
    a.beginStructure();
    a >> o.text >> o.number;
    a.endStructure();
    return a;
}

} // namespace StatusItemWire

Q_DECLARE_METATYPE(StatusItemWire::Pixels)
Q_DECLARE_METATYPE(StatusItemWire::ToolTip)
Q_DECLARE_METATYPE(StatusItemWire::Layout)
Q_DECLARE_METATYPE(StatusItemWire::Odd)

namespace StatusItemWire {

inline void registerTypes()
{
    qDBusRegisterMetaType<Pixels>();
    qDBusRegisterMetaType<QList<Pixels>>();
    qDBusRegisterMetaType<ToolTip>();
    qDBusRegisterMetaType<Layout>();
    qDBusRegisterMetaType<Odd>();
}

} // namespace StatusItemWire
