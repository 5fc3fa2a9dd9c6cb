#pragma once

#include <QString>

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

} // namespace AppPaths
