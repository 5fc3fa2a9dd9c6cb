#pragma once

#include <QString>

#include <optional>
#include <string_view>

// Small text rules shared by the log parsers.
namespace LogText {

// An internet date-time with a zone designator ("2025-06-02T09:14:09.100Z",
// "2025-06-02T11:14:09+02:00"), with or without fractional seconds, as milliseconds since the
// epoch. Anything else gives nothing.
[[nodiscard]] std::optional<qint64> parseTimestamp(std::string_view text);

// Line feeds become spaces, both ends are trimmed, and a text of 91 or more user-perceived
// characters keeps its first 89 followed by "…".
[[nodiscard]] QString singleLine(const QString &text);

} // namespace LogText
