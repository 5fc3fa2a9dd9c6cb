#pragma once

#include "platform/linux_backend.h"

#include "platform/dbus/session_bus.h"

// A session bus the test moves: it starts on the given connection (a private bus's, or none),
// and goes or comes back on another connection when the test says so.
class FakeSessionBus final : public SessionBus
{
    Q_OBJECT
public:
    using SessionBus::SessionBus;

    // The bus went away: gone(), and connection() is an unconnected one from now on.
    void goAway() { lose(); }
    // A new connection is up: back().
    void comeBack(QDBusConnection connection) { replace(std::move(connection)); }
};
