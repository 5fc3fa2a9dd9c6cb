#pragma once

#include <QString>
#include <QtGlobal>

// A file size as people read it, in decimal (SI) units: "Zero KB", "1 byte", "512 bytes",
// "17 KB", "1.2 MB", "3.45 GB". Kilobytes show no decimals, megabytes one, larger units two;
// trailing zeros are dropped ("1 MB", "2.5 GB"), and a value that rounds up to the next unit
// is shown in that unit ("999,999 bytes" is "1 MB").
[[nodiscard]] QString formatByteCount(qint64 bytes);
