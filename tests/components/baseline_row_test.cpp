// A row whose texts stand on one baseline, measured in the picture: the lowest ink of letters
// without descenders is where each text's baseline falls.
#include "components/baseline_row.h"
#include "components/notch_theme.h"
#include "components/static_labels.h"
#include "components/text_line.h"

#include "kit_test_util.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// The lowest row of the picture, inside `area`, holding a bright pixel (text, not a tag's faint
// fill); -1 without one.
int lowestInk(const QImage &img, const QRect &area)
{
    for (int y = area.bottom(); y >= area.top(); --y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) > 110)
                return y;
    return -1;
}

// A large figure, an upper-case tag and a small word: the Pomodoro cell's row.
struct Row
{
    QWidget host;
    TextLine *figure = new TextLine(QStringLiteral("18:25"), NotchTheme::font(26, QFont::Bold), Qt::white, &host);
    StatusTag *tag = new StatusTag(QStringLiteral("Work"), NotchTheme::gold(), true, &host);
    TextLine *word = new TextLine(QStringLiteral("Paused"), NotchTheme::caption(), NotchTheme::secondaryLabel(), &host);
    BaselineRow *row = new BaselineRow(8, &host);

    Row()
    {
        figure->setMinimumScale(0.5);
        figure->setWhole(true);
        row->addText(figure);
        row->addText(tag);
        row->addStretch(1);
        row->addText(word);
        host.setAttribute(Qt::WA_DontShowOnScreen);
    }
    QImage shoot(int width)
    {
        row->activate(); // the row's new needs first: a hidden text, a new width
        host.resize(width, host.sizeHint().height());
        host.show();
        QCoreApplication::processEvents();
        return kittest::render(host);
    }
    int baselineOf(const QImage &img, const QWidget *w) { return lowestInk(img, w->geometry()); }
};

TEST(BaselineRow, ATallFigureATagAndASmallWordStandOnOneBaseline)
{
    Row r;
    const QImage img = r.shoot(260);
    const int figure = r.baselineOf(img, r.figure);
    ASSERT_GE(figure, 0);
    EXPECT_NEAR(r.baselineOf(img, r.tag), figure, 1) << "the tag's letters";
    EXPECT_NEAR(r.baselineOf(img, r.word), figure, 1) << "the small word";
    // Each keeps its own height; the row is as high as the figure needs, no more.
    EXPECT_EQ(r.figure->height(), r.figure->sizeHint().height());
    EXPECT_EQ(r.tag->height(), r.tag->sizeHint().height());
    EXPECT_EQ(r.host.height(), r.figure->sizeHint().height());
    EXPECT_LE(r.tag->geometry().bottom(), r.host.height() - 1);
    // What the row reports is where the letters are.
    EXPECT_NEAR(r.figure->y() + BaselineRow::baselineOf(r.figure), figure + 1, 1);
}

TEST(BaselineRow, AFigureDrawnSmallerKeepsTheBaselineAndAHiddenTextHasNoSay)
{
    Row r;
    const QImage full = r.shoot(260);
    const int baseline = r.baselineOf(full, r.figure);
    // Too narrow for the figure at its size: it shrinks, standing where it stood.
    const int narrow
        = r.figure->sizeHint().width() * 3 / 4 + 8 + r.tag->sizeHint().width() + 8 + r.word->sizeHint().width();
    const QImage shrunk = r.shoot(narrow);
    ASSERT_LT(r.figure->width(), r.figure->sizeHint().width());
    EXPECT_NEAR(r.baselineOf(shrunk, r.figure), baseline, 1);
    EXPECT_NEAR(r.baselineOf(shrunk, r.word), baseline, 1);

    // Without the figure the tag and the word still share a baseline, in a lower row.
    r.figure->hide();
    const QImage small = r.shoot(260);
    EXPECT_LT(r.host.height(), r.figure->sizeHint().height());
    EXPECT_NEAR(r.baselineOf(small, r.word), r.baselineOf(small, r.tag), 1);
}

} // namespace
