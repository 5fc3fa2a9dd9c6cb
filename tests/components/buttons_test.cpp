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

// Columns of a rendered chip that carry label ink (much lighter than the chip's fill).
static QList<int> inkColumns(const QImage &img)
{
    QList<int> out;
    for (int x = 0; x < img.width(); ++x)
        for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
            if (qGray(img.pixel(x, y)) > 150) {
                out << x;
                break;
            }
    return out;
}

TEST(CapsuleButtons, ATrailingChevronFollowsTheWordOrTheFarEnd)
{
    const KitStyle::CapsuleButton &st = KitStyle::chipButton();
    const double word = QFontMetricsF(st.font).horizontalAdvance(QStringLiteral("Continue"));

    ChipButton after({QStringLiteral("Continue"), QString(), QStringLiteral("chevron.right")}, false, {});
    after.resize(after.sizeHint());
    const QList<int> ink = inkColumns(render(after));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.first(), st.paddingH, 2) << "the word comes first";
    EXPECT_GT(ink.last(), st.paddingH + word + 2) << "the chevron after it";
    EXPECT_LE(ink.last(), after.width() - st.paddingH + 1);

    // Spread across a full-width row: gear and word at the start, the chevron at the end.
    ChipButton row({QStringLiteral("Settings"), QStringLiteral("gearshape"), QStringLiteral("chevron.right"),
                       NotchTheme::secondaryLabel(), true},
        false, {});
    EXPECT_NE(row.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed) << "takes the row's width";
    row.resize(220, row.sizeHint().height());
    const QImage img = render(row);
    QList<int> columns;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) > 110) { // the grey chevron counts too
                columns << x;
                break;
            }
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_LE(columns.first(), st.paddingH + 2);
    EXPECT_GE(columns.last(), 220 - st.paddingH - 6); // the chevron sits inset in its box
    int widestGap = 0;
    for (int i = 1; i < columns.size(); ++i)
        widestGap = std::max(widestGap, columns.at(i) - columns.at(i - 1));
    EXPECT_GT(widestGap, 80) << "the space between the word and the chevron";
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

TEST(CircleIconButton, AColouredOrWhiteFillKeepsItsColourUnderThePointer)
{
    // The gold start button and the white play button: hovering gives feedback, never grey.
    for (const QColor &fill : {NotchTheme::gold(), QColor(Qt::white), NotchTheme::positive()}) {
        SCOPED_TRACE(qPrintable(fill.name()));
        CircleIconButton b({"play.fill", 40, Qt::black, fill, std::nullopt}, {});
        const QColor rest = render(b).pixelColor(20, 4);
        hover(b, true);
        settle();
        const QColor lit = render(b).pixelColor(20, 4);
        EXPECT_GT(std::abs(lit.lightness() - rest.lightness()), 6) << "visible feedback";
        if (fill.hsvSaturation() > 0) {
            EXPECT_GT(lit.lightness(), rest.lightness()) << "a tint lifts";
            EXPECT_NEAR(lit.hsvHue(), fill.hsvHue(), 4);
            EXPECT_GT(lit.hsvSaturationF(), fill.hsvSaturationF() * 0.6) << "not greyed";
        } else {
            EXPECT_GT(lit.lightness(), 200) << "white stays light";
        }
        hover(b, false);
        settle();
        EXPECT_COLOR_NEAR(render(b).pixelColor(20, 4), rest);
    }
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
