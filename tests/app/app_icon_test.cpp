// The icon every window of the app carries: the notch's black shell on the gold ground, drawn
// from the SVG compiled into the binary at each size a window manager takes.
#include "app/ui/app_icon.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(AppIcon, EverySizeShowsTheNotchOnTheGoldGround)
{
    const QIcon icon = AppIcon::make();
    ASSERT_FALSE(icon.isNull()) << "the compiled-in SVG was not found";
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : AppIcon::kSizes) {
        SCOPED_TRACE(side);
        ASSERT_TRUE(sizes.contains(QSize(side, side)));
        const QImage image = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side)) << "drawn at its own size, not scaled from another";
        const auto at = [&](double x, double y) { return image.pixelColor(int(x * side), int(y * side)); };
        // The corner outside the rounded ground is clear; the ground is gold; the notch hangs
        // from the ground's top edge in black.
        EXPECT_EQ(at(0.0, 0.0).alpha(), 0);
        const QColor gold = at(0.5, 0.75);
        EXPECT_EQ(gold.alpha(), 255);
        EXPECT_NEAR(gold.red(), 0xc7, 2);
        EXPECT_NEAR(gold.green(), 0xa6, 2);
        EXPECT_NEAR(gold.blue(), 0x66, 2);
        const QColor notch = at(0.5, 0.2);
        EXPECT_EQ(notch.alpha(), 255);
        EXPECT_LT(notch.red() + notch.green() + notch.blue(), 10);
    }
}

} // namespace
