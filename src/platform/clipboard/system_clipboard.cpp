#include "platform/clipboard/system_clipboard.h"

#include "platform/files/file_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SystemClipboard::setText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

void SystemClipboard::setImage(const QImage &image)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(image);
}

void SystemClipboard::setFiles(const QList<QUrl> &files)
{
    FileClipboard::write(files);
}
