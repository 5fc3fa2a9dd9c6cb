#include "components/animation.h"
#include "components/notch_theme.h"

#include <QFontInfo>
#include <QStringList>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(NotchTheme, AccentIsTheGoldRole)
{
    EXPECT_EQ(NotchTheme::accent(), NotchTheme::gold());
    EXPECT_EQ(&NotchTheme::accent(), &NotchTheme::gold());
    EXPECT_EQ(NotchTheme::gold(), QColor::fromRgbF(0.78f, 0.65f, 0.4f));
}

TEST(NotchTheme, ColoursHaveTheirDesignValues)
{
    // The values written out, not read back from the palette the theme is built from.
    struct Case
    {
        const char *name;
        const QColor &role;
        double r, g, b, a;
    };
    const Case cases[] = {
        {"background", NotchTheme::background(), 0, 0, 0, 1},
        {"panelTop", NotchTheme::panelTop(), 0.02, 0.02, 0.025, 1},
        {"panelBottom", NotchTheme::panelBottom(), 0.07, 0.07, 0.08, 1},
        {"divider", NotchTheme::divider(), 1, 1, 1, 0.08},
        {"hairline", NotchTheme::hairline(), 1, 1, 1, 0.06},
        {"label", NotchTheme::label(), 1, 1, 1, 1},
        {"secondaryLabel", NotchTheme::secondaryLabel(), 0.6, 0.6, 0.62, 1},
        {"tertiaryLabel", NotchTheme::tertiaryLabel(), 0.39, 0.39, 0.4, 1},
        {"surface", NotchTheme::surface(), 1, 1, 1, 0.1},
        {"surfaceHover", NotchTheme::surfaceHover(), 1, 1, 1, 0.15},
        {"surfaceStrong", NotchTheme::surfaceStrong(), 0.17, 0.17, 0.18, 1},
        {"field", NotchTheme::field(), 0.11, 0.11, 0.12, 1},
        {"gold", NotchTheme::gold(), 0.78, 0.65, 0.4, 1},
        {"positive", NotchTheme::positive(), 0.2, 0.78, 0.35, 1},
        {"negative", NotchTheme::negative(), 1.0, 0.27, 0.23, 1},
        {"blue", NotchTheme::blue(), 0.04, 0.52, 1.0, 1},
        {"orange", NotchTheme::orange(), 1.0, 0.62, 0.04, 1},
        {"purple", NotchTheme::purple(), 0.37, 0.36, 0.9, 1},
        {"teal", NotchTheme::teal(), 0.39, 0.82, 1.0, 1},
        {"grey", NotchTheme::grey(), 0.56, 0.56, 0.58, 1},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(c.role.redF(), c.r, 1e-3) << c.name;
        EXPECT_NEAR(c.role.greenF(), c.g, 1e-3) << c.name;
        EXPECT_NEAR(c.role.blueF(), c.b, 1e-3) << c.name;
        EXPECT_NEAR(c.role.alphaF(), c.a, 1e-3) << c.name;
        EXPECT_EQ(c.role.spec(), QColor::Rgb) << c.name;
    }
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

// A spring overshoots its target; fed straight into QColor that warns on every frame of an
// open or close and leaves the colour's alpha where it was.
TEST(NotchTheme, AnimatedOpacityIsHeldToItsRangeWithoutWarnings)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings << message; });
    const bool wasDisabled = Anim::disabled();
    Anim::setDisabled(false);

    const QColor tint = NotchTheme::purple();
    Anim::SpringValue spring(NotchTheme::snappy, 0);
    double highest = 0;
    double lowest = 1;
    const auto follow = [&](double target) {
        spring.setTarget(target);
        for (int frame = 0; frame < 120 && spring.step(1.0 / 60); ++frame) {
            const double v = spring.value();
            highest = std::max(highest, v);
            lowest = std::min(lowest, v);
            const QColor set = NotchTheme::withAlpha(tint, v);
            const QColor scaled = NotchTheme::withOpacity(tint, v);
            EXPECT_DOUBLE_EQ(set.alphaF(), scaled.alphaF()) << v;
            if (v >= 1)
                EXPECT_EQ(set.alpha(), 255) << v;
            else if (v <= 0)
                EXPECT_EQ(set.alpha(), 0) << v;
            else
                EXPECT_NEAR(set.alphaF(), v, 1e-4);
            EXPECT_EQ(set.rgb(), tint.rgb());
        }
    };
    follow(1);
    follow(0);
    EXPECT_EQ(NotchTheme::withAlpha(tint, std::numeric_limits<double>::quiet_NaN()).alpha(), 0);

    Anim::setDisabled(wasDisabled);
    qInstallMessageHandler(previous);
    EXPECT_GT(highest, 1.0) << "the spring went past its target";
    EXPECT_LT(lowest, 0.0) << "and past its rest on the way back";
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}
