#pragma once

#include "platform/linux_backend.h"

#include "platform/result.h"

#include <QString>

// The Exec= value of a desktop entry that starts one program without arguments, both ways.
namespace DesktopExec {

// The line's value for `program` (a bare name looked up on PATH, or an absolute path): "%"
// doubled, quoted when it holds a reserved character, then escaped as a desktop-entry string.
// Fails for what a desktop entry cannot start: "=" in the program, control characters other
// than tab, newline and carriage return.
[[nodiscard]] Result<QString> encode(const QString &program);

// The program an Exec= value starts (its first argument, unescaped and unquoted); empty when
// the value is empty or its quoting is broken.
[[nodiscard]] QString program(const QString &value);

// What an autostart entry should start: the bare name when PATH resolves `name` to the running
// binary itself (`onPath` is that lookup's result, empty when none), its absolute path otherwise.
[[nodiscard]] QString command(const QString &name, const QString &running, const QString &onPath);

} // namespace DesktopExec
