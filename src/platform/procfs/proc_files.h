#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Small helpers for reading /proc entries with plain system calls (no buffering, no size
// trust: /proc files report size 0).
namespace ProcFiles {
// The whole file, or nothing when it cannot be opened or read.
[[nodiscard]] std::optional<QByteArray> read(const QByteArray &path);
// A symbolic link's target without a trailing " (deleted)", or nothing.
[[nodiscard]] std::optional<QString> linkTarget(const QByteArray &path);
// A decimal count without sign or spaces, as /proc writes them.
[[nodiscard]] bool parseCount(QByteArrayView text, quint64 &out);
} // namespace ProcFiles
