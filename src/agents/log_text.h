#pragma once

#include <QString>

#include <optional>
#include <string>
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

// singleLine of a string that arrives in pieces, keeping only what its shown form needs: once
// the text surely holds 91 characters the rest is not kept, so a prompt pasted with megabytes of
// output costs no more than a short one.
class ShownText
{
public:
    void clear();
    // UTF-8, in order; a piece may end inside a character.
    void append(const char *utf8, size_t size);
    // No character was appended (white space counts).
    [[nodiscard]] bool isEmpty() const { return !m_any; }
    // singleLine of everything appended.
    [[nodiscard]] QString result() const;

private:
    void probe();

    std::string m_bytes; // from the first character that is not white space, while undecided
    QString m_shown; // the result, once decided
    size_t m_probeAt = 0;
    bool m_any = false;
    bool m_decided = false;
};

} // namespace LogText
