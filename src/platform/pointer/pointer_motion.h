#pragma once

#include <QObject>
#include <QPoint>

// Where the pointer goes anywhere on the desktop, in device pixels of the root window (a second
// X screen's lie beside the first's, see X11PointerMotion).
class PointerMotion : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool isSupported() const = 0;

signals:
    // Where the pointer is now; the way there is taken as the straight line from the last report.
    void moved(QPoint devicePixels);
    // Where the pointer is now, and the length of the whole way it went there since the last
    // report, every back-and-forth counted (device pixels).
    void travelled(QPoint devicePixels, double pathDevicePixels);
};
