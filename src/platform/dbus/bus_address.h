#pragma once

#include "platform/linux_backend.h"

#include <QString>

// What a D-Bus address says about where to find the bus again: "unix:path=/run/user/1000/bus",
// or several alternatives separated by ';', each "transport:key=value,..." with values escaped
// as %xx.
namespace BusAddress {

// The socket file of the first "unix:path=" alternative, unescaped; empty when no alternative
// is a path (an abstract socket, tcp), or the address is malformed.
[[nodiscard]] QString socketPath(const QString &address);

// The address without the bus's "guid=" keys: a bus started again at the same place has a new
// one, and a connection that names the old one is refused.
[[nodiscard]] QString withoutGuid(const QString &address);

// The session bus the environment names: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
// in XDG_RUNTIME_DIR when one is there; empty otherwise (the bus library then looks further,
// and may start a bus of its own).
[[nodiscard]] QString sessionFromEnvironment();

// Whether path is a socket file (a bus may listen there).
[[nodiscard]] bool isSocket(const QString &path);

} // namespace BusAddress
