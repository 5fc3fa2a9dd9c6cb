#pragma once

#include <QString>

namespace ShelfText {

// A file name or path made safe for one log line: control characters (a newline in a name)
// and undecodable bytes are written as escapes, so a line stays one line.
[[nodiscard]] QString escaped(const QString &text);

} // namespace ShelfText
