#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// Rewrites a file that someone else owns (an agent's settings): the new content lands whole,
// by a rename in the same folder, and the file keeps its permission bits and, where the
// process may set them (running as root), its owner and group. A missing file is created
// with the default mode.
namespace KeptFile {

[[nodiscard]] Result<> replace(const QString &path, const QByteArray &bytes);

} // namespace KeptFile
