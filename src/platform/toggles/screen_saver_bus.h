#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

// The desktop's org.freedesktop.ScreenSaver on the session bus: idle inhibition by cookie,
// locking and its active state. Every call is asynchronous with a short time limit.
class ScreenSaverBus
{
public:
    explicit ScreenSaverBus(QDBusConnection bus);

    void inhibit(QObject *context, const QString &why,
        std::function<void(std::optional<uint> cookie, const QString &error)> done);
    // Fire and forget; blocking (briefly) only when the app quits.
    void uninhibit(uint cookie, bool wait = false);
    void lock(QObject *context, std::function<void(const QString &error)> done);
    void readActive(QObject *context, std::function<void(std::optional<bool> active)> done);

private:
    QDBusConnection m_bus;
};
