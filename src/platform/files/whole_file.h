#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// Writes a store's file whole: the new content replaces the old by a rename, so a reader (or a
// start after a crash) finds the old content or the new, never a mix. A write that fails (a
// full disk, a read-only folder) leaves the old file as it was and is logged once until a
// write of that file succeeds again. A link is written through to the file it names.
namespace WholeFile {

Result<> replace(const QString &path, const QByteArray &bytes);

} // namespace WholeFile
