#pragma once

#include <QRect>
#include <QString>

#include <concepts>
#include <optional>

// Optional diagnostic log. When PERCHKIT_DEBUG_LOG names a file (set, even empty, means on),
// each write appends "HH:mm:ss.zzz message" from a background thread; otherwise a write costs
// one check and never builds its message. Messages start with a lower-case area ("overlay: ").
namespace DebugLog {

[[nodiscard]] bool isOn();
// Every message is written as one line: backslash, line breaks, tabs and other control or
// direction characters come out as escapes ("\\n", "\\u001b"), whoever wrote the message.
[[nodiscard]] QString escaped(const QString &message);
void write(const QString &message);

// Deferred message: makeMessage runs only when the log is on.
template <typename F>
requires std::invocable<F> &&(!std::convertible_to<F, QString>)void write(F &&makeMessage)
{
    if (isOn())
        write(QString(makeMessage()));
}

// "<what> at x,y wxh" for a control's place on the screen, when it differs from last (then
// remembered): a test finds the control by what it is, wherever this desktop puts it.
void writePlace(const QString &what, const QRect &place, QRect &last);

// Waits until every line written so far has reached the file.
void flush();
// Tests point the log elsewhere (nothing = off); replaces the environment's choice.
void configureForTesting(std::optional<QString> path);
[[nodiscard]] std::optional<QString> path();

} // namespace DebugLog
