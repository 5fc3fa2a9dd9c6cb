#pragma once

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// The app's own icon, drawn from the SVG compiled into the binary at the sizes window managers
// and taskbars ask for (their title bars take 16 px, window lists up to 64 px).
namespace AppIcon {

inline constexpr int kSizes[] = {16, 24, 32, 48, 64};

// Empty when the SVG cannot be read.
[[nodiscard]] QIcon make();

// The SVG drawn into a square picture side px wide: each size of the icon, as the app hands it to
// its windows and the build installs it (velmora-icon-render).
[[nodiscard]] inline QImage picture(QSvgRenderer &svg, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&p, QRectF(0, 0, side, side));
    p.end();
    return image;
}

} // namespace AppIcon
