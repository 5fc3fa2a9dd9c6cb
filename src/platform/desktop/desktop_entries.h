#pragma once

#include <QString>

// The desktop entries of installed applications, looked up where the desktop keeps them.
namespace DesktopEntries {
// The file of the entry "org.gnome.Todo" or "org.gnome.Todo.desktop"; empty when none is installed.
[[nodiscard]] QString locate(const QString &id);
} // namespace DesktopEntries
