#include "components/drop_shadow.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QPainterPath box(const QRectF &r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// The shadow of a 200 × 100 box at (60, 60) in a 320 × 260 white-on-transparent canvas.
QImage shadowOf(DropShadow &shadow, double radius = 10)
{
    QImage img(320, 260, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    shadow.paint(p, QRectF(60, 60, 200, 100), radius);
    return img;
}

} // namespace

TEST(DropShadow, FallsOffSmoothlyBelowTheShapeAndLeavesItsInsideClear)
{
    DropShadow shadow({QColor::fromRgbF(0, 0, 0, 0.5f), 20, QPointF(0, 10)}, box);
    const QImage img = shadowOf(shadow);
    // Nothing inside the shape.
    EXPECT_EQ(qAlpha(img.pixel(160, 110)), 0);
    EXPECT_EQ(qAlpha(img.pixel(70, 150)), 0);
    // Below the middle of the lower edge: darkest at the edge, then falling without steps to
    // nothing by the reach (bands of stacked outlines show as flat runs and jumps).
    const int x = 160;
    int previous = qAlpha(img.pixel(x, 161));
    EXPECT_GT(previous, int(255 * 0.5 * 0.5)) << "the offset puts the shadow's core under the edge";
    EXPECT_LE(previous, int(255 * 0.5) + 1);
    for (int y = 162; y < 160 + 10 + int(shadow.reach()); ++y) {
        const int a = qAlpha(img.pixel(x, y));
        EXPECT_LE(a, previous) << "at y " << y;
        EXPECT_LE(previous - a, 14) << "a step at y " << y;
        previous = a;
    }
    EXPECT_LE(previous, 3);
    // Above the shape it reaches less far than below (offset down); left and right alike.
    EXPECT_LT(qAlpha(img.pixel(x, 50)), qAlpha(img.pixel(x, 170)));
    EXPECT_NEAR(qAlpha(img.pixel(50, 110)), qAlpha(img.pixel(270, 110)), 3);
    EXPECT_GT(qAlpha(img.pixel(50, 110)), 20);
}

TEST(DropShadow, RendersOncePerSizeAndShape)
{
    DropShadow shadow({QColor::fromRgbF(0, 0, 0, 0.55f), 28, QPointF(0, 14)}, box, 2);
    const QImage first = shadowOf(shadow);
    EXPECT_EQ(shadow.renders(), 1);
    EXPECT_EQ(shadowOf(shadow), first);
    EXPECT_EQ(shadow.renders(), 1) << "a repaint at the same size reuses the image";
    shadowOf(shadow, 30);
    EXPECT_EQ(shadow.renders(), 2) << "another corner radius is another shape";
    shadowOf(shadow);
    EXPECT_EQ(shadow.renders(), 2);
    // Only the last two are kept.
    QImage img(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    shadow.paint(p, QRectF(10, 10, 50, 50), 10);
    shadow.paint(p, QRectF(10, 10, 60, 50), 10);
    shadowOf(shadow);
    EXPECT_EQ(shadow.renders(), 5);
}
