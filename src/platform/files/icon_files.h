#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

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

// The themes' index.theme files, each parsed once while it stays as it is (same file, size and
// times) and again when it changes; one written a moment ago is parsed on every look-up until it
// settles. Safe to share between the threads that look icons up.
class ThemeCache final
{
public:
    struct Index; // one parsed index.theme

    ThemeCache();
    ~ThemeCache();
    ThemeCache(const ThemeCache &) = delete;
    ThemeCache &operator=(const ThemeCache &) = delete;

    // The index at path, parsed when it is new or changed; nothing when it cannot be read.
    [[nodiscard]] std::shared_ptr<const Index> index(const QString &path);
    // How many times an index was parsed.
    [[nodiscard]] int parses() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A theme lists at most this many folders with icons of a size: more are not looked in.
inline constexpr int kMaxThemeFolders = 1024;

// The file for an icon name in theme (then the themes it inherits, then hicolor, then the
// fallback folders), the one whose size is nearest to side; empty when none has it. A name with
// a slash names no theme icon.
[[nodiscard]] QString find(
    const QString &name, const QString &theme, int side, const SearchPath &where, ThemeCache &themes);

struct Read
{
    QByteArray bytes;
    QString path; // the file read; empty when none was
    QString format; // "png", "svg", "xpm" … from the file's suffix
};
// An icon by absolute path or theme name, read whole when it is a regular file of at most
// kMaxIconBytes; bytes empty otherwise.
[[nodiscard]] Read read(
    const QString &nameOrPath, const QString &theme, int side, const SearchPath &where, ThemeCache &themes);

} // namespace IconFiles
