#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The screens as the X server arranges them, with their physical size.
struct ScreenSize
{
    QString id; // the output's name ("HDMI-1")
    QRect pixels; // in the root window, device pixels (placed as the pointer reports them)
    double scale = 1; // device pixels per point
    int widthMm = 0; // 0 when the screen does not say
};

class ScreenSizes
{
public:
    virtual ~ScreenSizes() = default;
    // In the server's order; the first is the primary screen.
    [[nodiscard]] virtual QList<ScreenSize> screens() = 0;
};
