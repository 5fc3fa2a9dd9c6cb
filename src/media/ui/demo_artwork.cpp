#include "media/ui/demo_artwork.h"

#include "components/icons.h"

#include <QLinearGradient>
#include <QPainter>

namespace DemoArtwork {

QImage draw()
{
    constexpr int side = 600;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(QPointF(0, side), QPointF(side, 0)); // 45 degrees, bottom left to top right
    g.setColorAt(0, QColor::fromRgbF(1.0f, 0.62f, 0.04f));
    g.setColorAt(0.5, QColor::fromRgbF(0.98f, 0.24f, 0.36f));
    g.setColorAt(1, QColor::fromRgbF(0.37f, 0.36f, 0.9f));
    p.fillRect(image.rect(), g);
    p.setOpacity(0.82);
    Icons::paint(p, QRectF(image.rect()), QStringLiteral("music.note"), 260, Qt::white);
    return image;
}

} // namespace DemoArtwork
