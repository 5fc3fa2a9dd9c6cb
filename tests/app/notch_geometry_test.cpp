/*
 * Checks the arithmetic that places a simulated notch on a screen and sizes the window and hit
 * areas around it. The notch rectangle and the expanded size, which follows from the screen width,
 * together feed the panel frame and the expanded hit area. Everything is computed from plain
 * numbers, so no real screen is needed, and pixelRect turns fractional results into whole pixels
 * at the end.
 */
#include "app/notch_geometry.h"

#include <gtest/gtest.h>

using namespace NotchMetrics;

TEST(NotchGeometry, SimulatedNotchSitsTopCentreAndGrowsWithAReservedTopArea)
{
    struct Case
    {
        QRect frame;
        int reservedTop;
        QRectF notch;
    };
    // The notch is centred and may start on half a pixel: (1440 - 185) / 2 = 627.5. Its height is
    // the larger of 32 and the reserved area, so 24 changes nothing and 37 wins. The last row adds
    // the screen's own offset: 1920 + 407.5 = 2327.5.
    const Case cases[] = {
        {QRect(0, 0, 1440, 900), 0, QRectF(627.5, 0, 185, 32)},
        {QRect(0, 0, 1440, 900), 24, QRectF(627.5, 0, 185, 32)},
        {QRect(0, 0, 1440, 900), 37, QRectF(627.5, 0, 185, 37)},
        {QRect(1920, 100, 1000, 800), 0, QRectF(2327.5, 100, 185, 32)},
    };
    for (const auto &c : cases) {
        const QRect avail = c.frame.adjusted(0, c.reservedTop, 0, 0);
        const auto g = NotchGeometry::detect({{QStringLiteral("s"), c.frame, avail}}, 0, true, 185, 32);
        ASSERT_TRUE(g);
        EXPECT_EQ(g->notchRect, c.notch);
        EXPECT_TRUE(g->isSimulated);
    }
}

TEST(NotchGeometry, PrimaryScreenWinsAndNothingWithoutScreensOrSimulation)
{
    const QList<ScreenInfo> two {{QStringLiteral("left"), QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 800)},
        {QStringLiteral("right"), QRect(1000, 0, 1440, 900), QRect(1000, 0, 1440, 900)}};
    EXPECT_EQ(NotchGeometry::detect(two, 1, true, 185, 32)->screenName, QStringLiteral("right"));
    // An index of -1 names no primary screen, and the first in the list is used.
    EXPECT_EQ(NotchGeometry::detect(two, -1, true, 185, 32)->screenName, QStringLiteral("left"));
    EXPECT_FALSE(NotchGeometry::detect(two, 0, false, 185, 32));
    EXPECT_FALSE(NotchGeometry::detect({}, 0, true, 185, 32));
}

TEST(NotchGeometry, ExpandedWidthFollowsTheScreenWithinBounds)
{
    // The first two rows fit 0.66 of the screen width, rounded: 997.92 gives 998 and 950.4 gives
    // 950. A width of 1000 would give 660 and is raised to 760, and 2560 is held at 1040.
    EXPECT_EQ(expandedSize(1512), QSizeF(998, 340));
    EXPECT_EQ(expandedSize(1440), QSizeF(950, 340));
    EXPECT_EQ(expandedSize(1000), QSizeF(760, 340));
    EXPECT_EQ(expandedSize(2560), QSizeF(1040, 340));
}

TEST(NotchGeometry, PanelWindowHangsFromTheTopCentredOnTheNotch)
{
    const QRectF notch(627.5, 0, 185, 32);
    // The window is the expanded size plus 56 in width and 86 in height. The notch centre is 627.5
    // + 92.5 = 720, and half of 1006 to its left is 217.
    EXPECT_EQ(pixelRect(panelFrame(notch, expandedSize(1440))), QRect(217, 0, 1006, 426));
    const QRectF notch1512(663.5, 0, 185, 32);
    EXPECT_EQ(panelFrame(notch1512, expandedSize(1512)).size(), QSizeF(1054, 426));
    // Only a very wide notch decides the width.
    EXPECT_EQ(panelFrame(QRectF(0, 0, 700, 32), QSizeF(760, 340)).width(), 700 + 136 + 56);
}

TEST(NotchGeometry, HitRectanglesAddMarginsAndTheLiveActivityWidth)
{
    const QRectF notch(627.5, 0, 185, 32);
    // Fractional edges round the same way everywhere: 627.5 starts at 628.
    EXPECT_EQ(pixelRect(notch), QRect(628, 0, 185, 32));
    // Adds 6 on each side and 4 below: 621.5 rounds to 622, and 185 + 12 = 197.
    EXPECT_EQ(pixelRect(collapsedHitRect(notch, false)), QRect(622, 0, 197, 36));
    // A live activity adds 68 more on each side: 553.5 rounds to 554, and 197 + 136 = 333.
    EXPECT_EQ(pixelRect(collapsedHitRect(notch, true)), QRect(554, 0, 333, 36));
    // 950 + 20 = 970, centred on 720, starts at 235, and 12 is added below. The flag in the next
    // check makes the area 58 taller.
    EXPECT_EQ(pixelRect(expandedHitRect(notch, QSizeF(950, 340), false)), QRect(235, 0, 970, 352));
    EXPECT_EQ(pixelRect(expandedHitRect(notch, QSizeF(950, 340), true)).height(), 352 + 58);
}
