#pragma once

// Reading back what a python3-dbusmock object on the session bus was called with.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantList>

namespace testenv {

inline const QString kDbusMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// The arguments of each logged call of method on the mocked object, oldest first; empty when
// the mock does not answer.
inline QList<QVariantList> dbusmockCalls(const QString &service, const QString &path, const QString &method)
{
    QDBusMessage m
        = QDBusMessage::createMethodCall(service, path, kDbusMockInterface, QStringLiteral("GetMethodCalls"));
    m << method;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m);
    QList<QVariantList> out;
    if (reply.type() != QDBusMessage::ReplyMessage)
        return out;
    const QDBusArgument arg = reply.arguments().at(0).value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        quint64 timestamp = 0;
        QVariantList args;
        arg.beginStructure();
        arg >> timestamp;
        arg.beginArray();
        while (!arg.atEnd()) {
            QDBusVariant v;
            arg >> v;
            args << v.variant();
        }
        arg.endArray();
        arg.endStructure();
        out << args;
    }
    arg.endArray();
    return out;
}

// A logged string-list argument: QtDBus hands it back either as a list or still marshalled.
inline QStringList dbusmockStrings(const QVariant &v)
{
    if (v.canConvert<QStringList>() && !v.value<QStringList>().isEmpty())
        return v.value<QStringList>();
    QStringList out;
    v.value<QDBusArgument>() >> out;
    return out;
}

} // namespace testenv
