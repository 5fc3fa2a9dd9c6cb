#pragma once

#include "platform/linux_backend.h"

#include <QString>

// Whether some other process holds a video capture device open: a call is probably running.
namespace CameraUse {
// Whether any video capture device exists at all (cheap: one folder listing).
[[nodiscard]] bool videoDeviceExists(const QString &devRoot = QStringLiteral("/dev"));
// Scans <procRoot>/<pid>/fd for links to <devRoot>/video*; our own process does not count.
// Answers false at once when no video device exists.
[[nodiscard]] bool heldByAnotherProcess(const QString &devRoot = QStringLiteral("/dev"),
    const QString &procRoot = QStringLiteral("/proc"), qint64 ownPid = -1);
} // namespace CameraUse
