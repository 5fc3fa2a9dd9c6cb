#include "platform/files/file_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace FileClipboard {

QMimeData *mimeDataFor(const QList<QUrl> &files)
{
    auto *data = new QMimeData;
    data->setUrls(files);
    QByteArray gnome("copy");
    for (const QUrl &url : files)
        gnome += '\n' + url.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

void write(const QList<QUrl> &files)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(mimeDataFor(files));
}

} // namespace FileClipboard
