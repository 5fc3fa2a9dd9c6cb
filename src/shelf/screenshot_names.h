#pragma once

#include <QString>

// Which new files count as screenshots. In a folder meant for them any new image does; in a
// shared folder (Pictures, the Desktop) only a name that a known screenshot tool gives by
// default, translated desktop names included.
namespace ScreenshotNames {

// A picture by its name's extension (the file may still be half written).
[[nodiscard]] bool isImageName(const QString &fileName);
// An image whose name one of the known tools gives its captures.
[[nodiscard]] bool isKnownCaptureName(const QString &fileName);

} // namespace ScreenshotNames
