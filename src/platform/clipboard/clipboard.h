#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

// The desktop's clipboard, as the app writes to it: a text, a picture, or files as file managers
// paste them.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
    virtual void setImage(const QImage &image) = 0;
    virtual void setFiles(const QList<QUrl> &files) = 0;
};
