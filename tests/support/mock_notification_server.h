#pragma once

// python3-dbusmock's desktop notification server on the test's private session bus (run the
// test under dbus-run-session): what it was called with, and signals sent in its name.

#include "support/child_process.h"
#include "support/dbusmock.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>

namespace testenv {

class MockServer
{
public:
    // One logged call: its arguments.
    using Call = QVariantList;
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    // capabilities: a space-separated list ("actions body"); a null string keeps the mock's own.
    explicit MockServer(const QString &capabilities)
    {
        QStringList args {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
            QStringLiteral("notification_daemon")};
        if (!capabilities.isNull())
            args << QStringLiteral("-p") << QStringLiteral(R"({"capabilities": "%1"})").arg(capabilities);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), args);
        auto *bus = QDBusConnection::sessionBus().interface();
        m_ok = waitUntil([bus] { return bus->isServiceRegistered(kService).value(); }, 10000);
    }
    ~MockServer()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        auto *bus = QDBusConnection::sessionBus().interface();
        waitUntil([bus] { return !bus->isServiceRegistered(kService).value(); });
    }
    [[nodiscard]] bool ok() const { return m_ok; }

    QList<Call> calls(const QString &method) const { return dbusmockCalls(kService, kPath, method); }
    void emitSignal(const QString &name, const QString &signature, const QVariantList &args) const
    {
        QDBusMessage m
            = QDBusMessage::createMethodCall(kService, kPath, kDbusMockInterface, QStringLiteral("EmitSignal"));
        QVariantList wrapped;
        for (const QVariant &a : args)
            wrapped << QVariant::fromValue(QDBusVariant(a));
        m << kService << name << signature << QVariant::fromValue(wrapped);
        QDBusConnection::sessionBus().call(m);
    }

private:
    testenv::ChildProcess m_process;
    bool m_ok = false;
};

} // namespace testenv
