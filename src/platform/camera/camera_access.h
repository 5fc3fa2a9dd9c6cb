#pragma once

#include "platform/camera/camera_pipeline.h"

#include <QString>

namespace CameraAccess {

// Authorized when no video node exists, or when the node (the default camera's, else the first
// video node) may be read and written; denied when access() says EACCES. The node is never
// opened, so checking does not switch a camera on.
[[nodiscard]] CameraAuthorization check(const QString &defaultNode, const QString &devRoot = QStringLiteral("/dev"));

} // namespace CameraAccess
