#include "components/notch_theme.h"

#include <QFontInfo>

#include <gtest/gtest.h>

TEST(NotchTheme, AccentIsTheGoldRole)
{
    EXPECT_EQ(NotchTheme::accent(), NotchTheme::gold());
    EXPECT_EQ(&NotchTheme::accent(), &NotchTheme::gold());
    EXPECT_EQ(NotchTheme::gold(), QColor::fromRgbF(0.78f, 0.65f, 0.4f));
}

TEST(NotchTheme, ColoursResolveFromThePalette)
{
    struct Case
    {
        const QColor &role;
        Rgba raw;
    };
    const Case cases[] = {
        {NotchTheme::background(), NotchPalette::background},
        {NotchTheme::divider(), NotchPalette::divider},
        {NotchTheme::surfaceHover(), NotchPalette::surfaceHover},
        {NotchTheme::surfaceStrong(), NotchPalette::surfaceStrong},
        {NotchTheme::negative(), NotchPalette::negative},
        {NotchTheme::teal(), NotchPalette::teal},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(c.role.redF(), c.raw.r, 1e-3);
        EXPECT_NEAR(c.role.greenF(), c.raw.g, 1e-3);
        EXPECT_NEAR(c.role.blueF(), c.raw.b, 1e-3);
        EXPECT_NEAR(c.role.alphaF(), c.raw.a, 1e-3);
    }
    // Translucent roles keep their opacity over white.
    EXPECT_EQ(NotchTheme::divider().rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(NotchTheme::divider().alphaF(), 0.08, 1e-3);
}

TEST(NotchTheme, CategoryColoursInOrderAndWrapping)
{
    EXPECT_EQ(NotchTheme::categoryColor(0), NotchTheme::grey());
    EXPECT_EQ(NotchTheme::categoryColor(1), NotchTheme::orange());
    EXPECT_EQ(NotchTheme::categoryColor(5), NotchTheme::positive());
    EXPECT_EQ(NotchTheme::categoryColor(6), NotchTheme::grey());
    EXPECT_EQ(NotchTheme::categoryColor(-1), NotchTheme::positive());
}

TEST(NotchTheme, BodyAndTitleShareSizeButNotWeight)
{
    EXPECT_EQ(NotchTheme::body().pixelSize(), 13);
    EXPECT_EQ(NotchTheme::title().pixelSize(), 13);
    EXPECT_NE(NotchTheme::body().weight(), NotchTheme::title().weight());
    EXPECT_EQ(NotchTheme::body().family(), NotchTheme::title().family());
}

TEST(NotchTheme, TypeScale)
{
    struct Case
    {
        const QFont &font;
        int size;
        QFont::Weight weight;
    };
    const Case cases[] = {
        {NotchTheme::pageTitle(), 20, QFont::Bold},
        {NotchTheme::pageSubtitle(), 12, QFont::Normal},
        {NotchTheme::sectionTitle(), 15, QFont::DemiBold},
        {NotchTheme::rowTitle(), 14, QFont::DemiBold},
        {NotchTheme::caption(), 11, QFont::Normal},
        {NotchTheme::micro(), 10, QFont::DemiBold},
        {NotchTheme::eyebrow(), 10, QFont::Bold},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.font.pixelSize(), c.size);
        EXPECT_EQ(c.font.weight(), c.weight);
    }
}

TEST(NotchTheme, FamilyIsInstalledOrTheDefault)
{
    const QString family = NotchTheme::fontFamily();
    ASSERT_FALSE(family.isEmpty());
    // Whatever was chosen must resolve to a real face, not a silent substitution.
    EXPECT_EQ(QFontInfo(NotchTheme::body()).family(), family);
}

TEST(NotchTheme, SpringTokens)
{
    EXPECT_EQ(NotchTheme::morph, (NotchTheme::Spring {0.45, 0.78}));
    EXPECT_EQ(NotchTheme::snappy, (NotchTheme::Spring {0.28, 0.82}));
    EXPECT_EQ(NotchTheme::content, (NotchTheme::Spring {0.36, 0.86}));
    EXPECT_EQ(NotchTheme::bouncy, (NotchTheme::Spring {0.5, 0.68}));
}

TEST(NotchTheme, MixAndOpacity)
{
    const QColor half = NotchTheme::mix(Qt::black, Qt::white, 0.5);
    EXPECT_NEAR(half.redF(), 0.5, 0.01);
    EXPECT_EQ(NotchTheme::mix(Qt::black, Qt::white, 7), QColor(Qt::white));
    EXPECT_NEAR(NotchTheme::withOpacity(NotchTheme::surface(), 0.5).alphaF(), 0.05, 1e-3);
}
