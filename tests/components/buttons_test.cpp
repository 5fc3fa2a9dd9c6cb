#include "components/buttons.h"

#include "kit_test_util.h"

#include <gtest/gtest.h>

using kittest::hover;
using kittest::mouse;
using kittest::over;
using kittest::render;
using kittest::settle;

namespace {
// Inside the capsule, away from the label.
QColor fillPixel(const QImage &img)
{
    return img.pixelColor(img.width() / 2, 2);
}
} // namespace

TEST(ChipButton, SelectedIgnoresHover)
{
    ChipButton chip({"Work", {}}, true, {});
    const QImage before = render(chip);
    hover(chip, true);
    settle();
    const QImage during = render(chip);
    EXPECT_COLOR_NEAR(fillPixel(before), QColor(Qt::white));
    EXPECT_COLOR_NEAR(fillPixel(during), QColor(Qt::white));
    EXPECT_COLOR_NEAR(chip.currentLabelColor(), QColor(Qt::black));
}

TEST(ChipButton, UnselectedLightensUnderThePointerAnimated)
{
    ChipButton chip({"Break", {}}, false, {});
    EXPECT_COLOR_NEAR(fillPixel(render(chip)), over(NotchTheme::surfaceStrong()));
    hover(chip, true);
    Anim::Ticker::instance().advance(0.05);
    const QColor midway = chip.currentFill();
    EXPECT_FALSE(kittest::near(over(midway), over(NotchTheme::surfaceHover())));
    settle();
    EXPECT_COLOR_NEAR(fillPixel(render(chip)), over(NotchTheme::surfaceHover()));
    hover(chip, false);
    settle();
    EXPECT_COLOR_NEAR(fillPixel(render(chip)), over(NotchTheme::surfaceStrong()));
    EXPECT_COLOR_NEAR(chip.currentLabelColor(), NotchTheme::label());
}

TEST(ChipButton, SelectionChangeAnimatesToWhite)
{
    ChipButton chip({"Custom", {}}, false, {});
    chip.setSelected(true);
    EXPECT_TRUE(Anim::Ticker::instance().isRunning());
    settle();
    EXPECT_COLOR_NEAR(fillPixel(render(chip)), QColor(Qt::white));
}

TEST(CapsuleButtons, SizesFollowFontAndPadding)
{
    PrimaryButton primary({"Join", {}}, NotchTheme::positive(), {});
    ChipButton chip({"Join", {}}, false, {});
    const QFontMetricsF fm(KitStyle::chipButton().font);
    const double text = fm.horizontalAdvance("Join");
    EXPECT_NEAR(primary.sizeHint().width(), text + 2 * 14, 1.0);
    EXPECT_NEAR(chip.sizeHint().width(), text + 2 * 12, 1.0);
    EXPECT_NEAR(chip.sizeHint().height(), fm.height() + 2 * 7, 1.0);
}

TEST(CapsuleButtons, FillsAtRestAndPressed)
{
    PrimaryButton primary({"Start", {}}, NotchTheme::gold(), {});
    ProminentChip prominent({"Allow", {}}, {});
    EXPECT_COLOR_NEAR(fillPixel(render(primary)), NotchTheme::gold());
    EXPECT_COLOR_NEAR(fillPixel(render(prominent)), QColor(Qt::white));
    EXPECT_COLOR_NEAR(primary.currentLabelColor(), QColor(Qt::black));

    mouse(primary, QEvent::MouseButtonPress);
    mouse(prominent, QEvent::MouseButtonPress);
    settle();
    EXPECT_NEAR(primary.currentFill().alphaF(), 0.8, 0.01);
    EXPECT_NEAR(prominent.currentFill().alphaF(), 0.85, 0.01);
    EXPECT_NEAR(primary.currentScale(), 0.96, 1e-6);
    mouse(primary, QEvent::MouseButtonRelease);
    settle();
    EXPECT_NEAR(primary.currentScale(), 1.0, 1e-6);
}

TEST(Buttons, PressShrinksAndReleaseInsideRunsTheAction)
{
    int runs = 0;
    PressableButton plain({"Skip", {}}, NotchTheme::body(), NotchTheme::label(), [&] { ++runs; });
    plain.resize(plain.sizeHint());
    mouse(plain, QEvent::MouseButtonPress);
    settle();
    EXPECT_NEAR(plain.contentScale(), 0.94, 1e-6);
    EXPECT_NEAR(plain.contentOpacity(), 0.8, 1e-6);
    mouse(plain, QEvent::MouseButtonRelease);
    EXPECT_EQ(runs, 1);
    settle();
    EXPECT_NEAR(plain.contentScale(), 1.0, 1e-6);

    // Released outside: no action.
    mouse(plain, QEvent::MouseButtonPress);
    mouse(plain, QEvent::MouseButtonRelease, QPointF(-20, -20));
    EXPECT_EQ(runs, 1);

    plain.setEnabled(false);
    mouse(plain, QEvent::MouseButtonPress);
    mouse(plain, QEvent::MouseButtonRelease);
    EXPECT_EQ(runs, 1);
}

TEST(CircleIconButton, SymbolScalesWithSize)
{
    for (double size : {30.0, 24.0, 44.0}) {
        CircleIconButton b({"xmark", size, Qt::white, NotchTheme::surface(), std::nullopt}, {});
        EXPECT_DOUBLE_EQ(b.symbolSide(), size * 0.42);
        EXPECT_EQ(b.size(), QSize(int(size), int(size)));
    }
    CircleIconButton b({"xmark", 30, Qt::white, NotchTheme::surface(), std::nullopt}, {});
    EXPECT_NEAR(b.symbolSide(), 12.6, 1e-9);
}

TEST(CircleIconButton, TooltipIsHelpOrEmpty)
{
    CircleIconButton none({"trash", 28, Qt::white, NotchTheme::surface(), std::nullopt}, {});
    CircleIconButton some({"trash", 28, Qt::white, NotchTheme::surface(), QString("Delete")}, {});
    EXPECT_EQ(none.toolTip(), QString());
    EXPECT_EQ(some.toolTip(), QString("Delete"));
}

TEST(CircleIconButton, HoverFillAndTintedSymbol)
{
    const QColor fill = NotchTheme::surfaceStrong();
    CircleIconButton b({"stop.fill", 40, NotchTheme::negative(), fill, std::nullopt}, {});
    QImage img = render(b);
    // The disc's rim is the fill, the centre is the symbol in its tint.
    EXPECT_COLOR_NEAR(img.pixelColor(20, 4), over(fill));
    EXPECT_COLOR_NEAR(img.pixelColor(20, 20), NotchTheme::negative());
    EXPECT_COLOR_NEAR(img.pixelColor(1, 1), QColor(Qt::black)); // outside the circle
    hover(b, true);
    settle();
    img = render(b);
    EXPECT_COLOR_NEAR(img.pixelColor(20, 4), over(NotchTheme::surfaceHover()));
}

TEST(CircleIconButton, PressShrinksLikeAPlainButton)
{
    int runs = 0;
    CircleIconButton b({"play.fill", 30, Qt::white, NotchTheme::surface(), std::nullopt}, [&] { ++runs; });
    mouse(b, QEvent::MouseButtonPress);
    settle();
    EXPECT_NEAR(b.currentScale(), 0.94, 1e-6);
    mouse(b, QEvent::MouseButtonRelease);
    settle();
    EXPECT_NEAR(b.currentScale(), 1.0, 1e-6);
    EXPECT_EQ(runs, 1);
}
