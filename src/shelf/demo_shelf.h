#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The sample files of demo mode's shelf: a few files of the project (when it runs where it was
// built), the installed desktop file, and one desktop picture.
namespace DemoShelf {

struct Sources
{
    QString projectRoot; // empty: none
    QString installedDesktopFile; // empty: none
    QStringList pictureFolders; // the first one holding a .jpg or .png gives the picture

    // The real places: the build's source folder, the installed "velmora.desktop", and the
    // system's background folders.
    [[nodiscard]] static Sources installed();
};

// Those that exist, in order (at most six).
[[nodiscard]] QList<QUrl> urls(const Sources &sources);

} // namespace DemoShelf
