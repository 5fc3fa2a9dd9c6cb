#pragma once

#include "platform/files/icon_files.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QPainter;

// Icons by symbol name ("briefcase.fill", "square.grid.2x2"): one table maps each name the
// product uses onto a bundled line-icon SVG; the few no file has ("scope") are drawn in code. Filled weights are
// derived from the outline (shapes filled, inner details cut out). Icons are templates: only their shape counts, drawn
// in the caller's tint. An unknown name draws nothing and is logged once.
namespace Icons {

[[nodiscard]] bool has(const QString &symbol);
// Every symbol name in the table, sorted.
[[nodiscard]] QStringList symbols();
// The bundled file behind a symbol (resource path), or empty when unknown.
[[nodiscard]] QString resourcePath(const QString &symbol);

// The icon in `color`, `side` logical pixels square, rendered for `devicePixelRatio`.
// Cached by name, side, colour and ratio; null for an unknown name.
[[nodiscard]] QPixmap pixmap(const QString &symbol, double side, const QColor &color, double devicePixelRatio = 1.0);
// Draws the icon centred in `rect` with the given side (the painter's device ratio is used).
void paint(QPainter &painter, const QRectF &rect, const QString &symbol, double side, const QColor &color);
// The icon in `color` at whatever size is asked, carrying `themeName` as its name: where a
// name is passed on instead of pixels (a tray item), a desktop that finds it in its icon theme
// draws its own, a symbolic one in its panel's colours; everywhere else the pixels show.
[[nodiscard]] QIcon namedSymbol(const QString &symbol, const QColor &color, const QString &themeName);

// Icons from outside (the icon theme, desktop entries, tray items) are found, read and decoded
// on a pool thread, within size and pixel limits, once per name for the process. The icon given
// at once draws nothing until its image is in (the app's windows are then repainted), and is
// null once it is known that there is none.

// Where theme names are looked up; until the app sets it, only icons by path are found.
void setSearchPath(IconFiles::SearchPath where);

// A named icon of the desktop's icon theme. Without a desktop's platform theme Qt names no
// theme; the common default theme then stands in.
[[nodiscard]] QIcon themeIcon(const QString &name);
// An application's icon as its desktop entry names it: an icon file by absolute path, or a
// name in the icon theme.
[[nodiscard]] QIcon appIcon(const QString &iconName);
// The icon theme's generic application icon, for an application without an icon of its own.
[[nodiscard]] QIcon genericAppIcon();
// Whether the icon of that name or path is still being loaded (starting its load when new).
[[nodiscard]] bool loading(const QString &iconName);
// Calls arrived each time an icon from outside has come in, while context lives: for a picture
// taken of views before their icons were in.
void onArrival(QObject *context, std::function<void()> arrived);

// Number of rendered pixmaps held by the cache (for tests).
[[nodiscard]] int cacheSize();
void clearCache();

} // namespace Icons
