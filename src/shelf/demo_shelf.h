#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class ShelfStore;

// The sample files of demo mode's shelf: the app's own samples (an image, a PDF and a text
// file, installed with it), its desktop entry, and one desktop picture.
namespace DemoShelf {

// The sample files' names, in the order they are added.
inline const QStringList sampleNames
    = {QStringLiteral("notch.png"), QStringLiteral("quick-start.pdf"), QStringLiteral("welcome.txt")};

struct Sources
{
    QString sampleFolder; // holds sampleNames; empty: none
    QString installedDesktopFile; // empty: none
    QStringList pictureFolders; // the first one holding a .jpg or .png gives the picture

    // The real places: share/velmora/samples and the desktop entry beside the running binary
    // (installed or in the build tree), and the system's background folders.
    [[nodiscard]] static Sources installed();
};

// Those that exist as regular files, in order (at most six).
[[nodiscard]] QList<QUrl> urls(const Sources &sources);

// Puts the files on the shelf, naming them in the debug log.
void shelve(ShelfStore &store, const QList<QUrl> &files);

} // namespace DemoShelf
