#pragma once

#include <QString>

#include <optional>

// Where the app keeps its files, following the XDG base and user directories.
namespace AppPaths {

// $XDG_CONFIG_HOME/Velmora
[[nodiscard]] QString configDir();
// $XDG_DATA_HOME/Velmora: the app's own JSON files.
[[nodiscard]] QString dataDir();
// $XDG_DATA_HOME/Perchkit: the folder of older versions, merged into dataDir() at launch.
[[nodiscard]] QString legacyDataDir();
// $XDG_CACHE_HOME/Velmora
[[nodiscard]] QString cacheDir();
// XDG user folders from user-dirs.dirs, falling back to $HOME/<Name>.
[[nodiscard]] QString downloadsDir();
[[nodiscard]] QString desktopDir();
[[nodiscard]] QString picturesDir();
// $HOME (never empty).
[[nodiscard]] QString homeDir();
// The data folder the app was installed with ("<prefix>/share", holding velmora/ and
// applications/), found from the running binary's folder; the build tree stages the same
// layout beside its binary. Needs the application object.
[[nodiscard]] QString installedDataDir();

// The app's icon as the desktop's other programs (a notification server) take it: its theme
// name when the data folder is one they look in (an installed app), else a file:// URI of the
// icon staged there (a run from the build tree, whose icons no theme lists); the name when
// none is staged either.
[[nodiscard]] QString iconForDesktop(const QString &name);
// The same for a given data folder and the folders the desktop searches ($XDG_DATA_HOME and
// $XDG_DATA_DIRS, as dataSearchDirs() gives them).
[[nodiscard]] QString iconForDesktop(const QString &name, const QString &dataFolder, const QStringList &searched);
// The folder of icon themes among the data the app was installed with ("<prefix>/share/icons",
// or the build tree's), when its hicolor theme is one a desktop can search (it has its
// index.theme); empty otherwise.
[[nodiscard]] QString iconThemeDir();
// $XDG_DATA_HOME, then each of $XDG_DATA_DIRS (by default /usr/local/share and /usr/share).
[[nodiscard]] QStringList dataSearchDirs();

// A folder of this user's alone (mode 0700), for files handed to the user's other programs (a card
// being shared): "$XDG_RUNTIME_DIR/Velmora/<name>", or "<cacheDir()>/<name>" without a usable
// runtime folder. Made when missing. Nothing when what is there is not a folder of this user
// (a link, someone else's folder), checked on the opened folder itself.
[[nodiscard]] std::optional<QString> privateDir(const QString &name);

} // namespace AppPaths
