#pragma once

#include <QPixmap>
#include <QString>

// A file's icon from the MIME database and the icon theme, with its drop shadow; the generic
// data icon for a file that is gone. Cached by type, side and pixel ratio.
namespace FileIcon {

// Nothing (an empty path) gives the generic data icon.
[[nodiscard]] QString iconNameFor(const QString &path);
[[nodiscard]] QPixmap pixmap(const QString &iconName, int side, double devicePixelRatio);
// The icon's shadow: black at 45%, blurred by `radius`, the same size plus the blur margin.
[[nodiscard]] QPixmap shadow(const QString &iconName, int side, double devicePixelRatio, int radius);

} // namespace FileIcon
