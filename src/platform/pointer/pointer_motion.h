#pragma once

#include <QObject>
#include <QPoint>

// Where the pointer goes anywhere on the desktop, in root-window device pixels.
class PointerMotion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool isSupported() const = 0;

signals:
    void moved(QPoint devicePixels);
};
