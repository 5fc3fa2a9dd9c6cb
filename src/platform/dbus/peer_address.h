#pragma once

#include "platform/linux_backend.h"

#include <QDBusMessage>
#include <QString>
#include <QStringView>

#include <optional>

// Bus names and object paths that come from another program (a watcher's item list, a
// property, a reply read as text) are checked here before a call is addressed to them: libdbus
// aborts the whole process on a call built to a malformed name, and Qt lets some through.
namespace PeerAddress {

// A unique (":1.42") or well-known ("org.example.App") bus name: at most 255 characters, at
// least two non-empty elements of [A-Za-z0-9_-], no element of a well-known name starting with a
// digit.
[[nodiscard]] bool isBusName(QStringView name);
// "/" or "/" followed by non-empty elements of [A-Za-z0-9_] separated by single slashes.
[[nodiscard]] bool isObjectPath(QStringView path);

// A method call to a peer's name and object path; nothing when either is malformed.
[[nodiscard]] std::optional<QDBusMessage> methodCall(
    const QString &service, const QString &path, const QString &interface, const QString &method);

} // namespace PeerAddress
