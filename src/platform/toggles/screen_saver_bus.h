#pragma once

#include "platform/linux_backend.h"

#include <QDBusConnection>
#include <QObject>

class SessionBus;

#include <QList>

#include <functional>
#include <optional>

// A screen saver on the session bus: org.freedesktop.ScreenSaver (idle inhibition by cookie,
// locking and its active state) or a desktop's own with the same Lock and GetActive. Every call
// is asynchronous with a short time limit, on the session bus as it is then.
class ScreenSaverBus
{
public:
    struct Service
    {
        QString name;
        QString path;
        QString interface;
    };
    [[nodiscard]] static Service freedesktop();
    // The desktops' own lockers, tried after the freedesktop one.
    [[nodiscard]] static QList<Service> desktopLockers();

    explicit ScreenSaverBus(SessionBus &bus, Service service = freedesktop());
    [[nodiscard]] const Service &service() const { return m_service; }
    [[nodiscard]] SessionBus &bus() const { return *m_bus; }

    // Whether the screen saver answers (without starting it).
    void probe(QObject *context, std::function<void(bool answers)> done);

    void inhibit(QObject *context, const QString &why,
        std::function<void(std::optional<uint> cookie, const QString &error)> done);
    // Fire and forget; blocking (briefly) only when the app quits.
    void uninhibit(uint cookie, bool wait = false);
    void lock(QObject *context, std::function<void(const QString &error)> done);
    void readActive(QObject *context, std::function<void(std::optional<bool> active)> done);

private:
    [[nodiscard]] QDBusMessage call(const QString &method) const;

    SessionBus *m_bus;
    Service m_service;
};
