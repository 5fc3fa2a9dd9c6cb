#pragma once

#include "platform/linux_backend.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Small helpers for reading /proc entries with plain system calls (no buffering, no size
// trust: /proc files report size 0). Each read is bounded like every file from outside, by a
// limit no real machine reaches for that file.
namespace ProcFiles {

// A socket table (/proc/net/tcp, tcp6): a 150-byte row per socket, 178 for IPv6. 8 MiB holds
// some 50,000 sockets, far more than a desktop has; and the kernel lists listening sockets
// before any connection, so a cut only loses connections.
inline constexpr qsizetype kMaxSocketTable = qsizetype(8) << 20;
// /proc/<pid>/status: about 1.5 KiB, though "Groups:" may list thousands of groups; the user
// ids come before it.
inline constexpr qsizetype kMaxStatus = 64 * 1024;
// /proc/<pid>/stat: one line of some 50 numbers and a 64-byte name at most.
inline constexpr qsizetype kMaxStat = 4096;
// /proc/<pid>/comm: the kernel keeps 16 bytes (64 for its own threads).
inline constexpr qsizetype kMaxComm = 4096;
// A command line as shown: the first part of a longer one is enough to tell a server by.
inline constexpr qsizetype kMaxShownCommandLine = 128 * 1024;

// What of a file longer than its limit is kept.
enum class Overflow {
    wholeLines, // its whole lines within the limit: a table keeps the rows it has, a one-line file gives nothing
    prefix, // as much as the limit holds: text only shown, never parsed
};

// The file up to maxBytes, or nothing when it cannot be opened or read. Opening never blocks and
// anything but a regular file is refused, as for every file from outside.
[[nodiscard]] std::optional<QByteArray> read(
    const QByteArray &path, qsizetype maxBytes, Overflow overflow = Overflow::wholeLines);
// Cuts text read one byte past maxBytes back to what overflow keeps; text within it stays whole.
void bound(QByteArray &text, qsizetype maxBytes, Overflow overflow = Overflow::wholeLines);
// A symbolic link's target without a trailing " (deleted)", or nothing.
[[nodiscard]] std::optional<QString> linkTarget(const QByteArray &path);
// A decimal count without sign or spaces, as /proc writes them.
[[nodiscard]] bool parseCount(QByteArrayView text, quint64 &out);
} // namespace ProcFiles
