#pragma once

#include "platform/linux_backend.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

// Whether a well-known name on a bus answers, asked without side effects: a Peer.Ping that
// starts nothing, then, when nobody owns the name, whether the bus would start its service on
// the first real call. Asynchronous; done runs once on the GUI thread, never after context went.
namespace BusPeer {
constexpr int kProbeTimeoutMs = 3000;
void probe(QDBusConnection bus, const QString &service, const QString &path, QObject *context,
    std::function<void(bool answers)> done);
} // namespace BusPeer
