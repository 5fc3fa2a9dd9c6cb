#pragma once

#include <QString>

namespace testenv {

// A locale whose decimal separator is a comma (de_DE.UTF-8), generated once per build tree
// from the system's locale sources and found through LOCPATH, so tests of locale-independent
// formatting never depend on what the machine has installed. Returns the name to hand
// setlocale(), or an empty string with the reason in *why.
[[nodiscard]] QString commaDecimalLocale(QString *why);

} // namespace testenv
