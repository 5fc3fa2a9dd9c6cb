#pragma once

#include <QList>
#include <QUrl>

class QMimeData;

// Files on the clipboard as file managers expect them: a URI list, plus the form GNOME's file
// manager reads for "paste".
namespace FileClipboard {

// The clipboard content for these files (the caller owns it).
[[nodiscard]] QMimeData *mimeDataFor(const QList<QUrl> &files);
// Replaces the clipboard with the files.
void write(const QList<QUrl> &files);

} // namespace FileClipboard
