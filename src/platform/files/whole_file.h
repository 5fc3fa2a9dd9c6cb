#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Writes a store's file whole: the new content replaces the old by a rename, so a reader (or a
// start after a crash) finds the old content or the new, never a mix. A write that fails (a
// full disk, a read-only folder) leaves the old file as it was and is logged once until a
// write of that file succeeds again. A link is written through to the file it names.
namespace WholeFile {

Result<> replace(const QString &path, const QByteArray &bytes);

// Moves an unreadable file (or whatever sits at path) out of the way for the user, as
// "<path>.corrupt-<yyyyMMdd-HHmmss of at>", with "-2", "-3"… when that name is taken: an earlier
// copy is never replaced, and two files kept aside in the same second both stay. Gives the new
// path, or the reason it could not be moved.
Result<QString> keepAside(const QString &path, const QDateTime &at);

} // namespace WholeFile
