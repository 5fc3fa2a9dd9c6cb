#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Icon files as desktop entries and tray items name them: a path, or a name in the XDG icon
// themes. Any of them may be a FIFO, a device or huge, so finding only looks (stat) and reading
// goes through the bounded, non-blocking reader. Blocking file system calls: never on the GUI
// thread.
namespace IconFiles {

inline constexpr qint64 kMaxIconBytes = 2 * 1024 * 1024;

// Where a theme search looks: base folders in order ($XDG_DATA_HOME/icons, ~/.icons, each of
// $XDG_DATA_DIRS/icons) and the folder of last resort (/usr/share/pixmaps).
struct SearchPath
{
    QStringList bases;
    QStringList fallbacks;
    [[nodiscard]] static SearchPath system();
};

// The file for an icon name in theme (then the themes it inherits, then hicolor, then the
// fallback folders), the one whose size is nearest to side; empty when none has it. A name with
// a slash names no theme icon.
[[nodiscard]] QString find(const QString &name, const QString &theme, int side, const SearchPath &where);

struct Read
{
    QByteArray bytes;
    QString path; // the file read; empty when none was
    QString format; // "png", "svg", "xpm" … from the file's suffix
};
// An icon by absolute path or theme name, read whole when it is a regular file of at most
// kMaxIconBytes; bytes empty otherwise.
[[nodiscard]] Read read(const QString &nameOrPath, const QString &theme, int side, const SearchPath &where);

} // namespace IconFiles
