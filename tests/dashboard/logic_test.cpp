// The dashboard's arithmetic and short texts.
#include "dashboard/dash_grid.h"
#include "dashboard/dash_texts.h"
#include "focus/day_progress.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the dashboard's pure calculations by comparing them with values worked out by hand. The
// grid tests go from an outer area to cell frames, hairlines and content rectangles; the text
// tests turn minutes, seconds, token counts and page numbers into the short strings and flags a
// cell shows. No widget or shared state is involved, so the tests can run in any order. Most are
// tables of cases, with the input added to the failure message.
struct GridCase
{
    QSizeF area;
    QSizeF cell;
    QRectF content;
};

TEST(DashGridTest, CellAndContentSizesNeverGoNegative)
{
    // Three 1-pixel hairlines come off the width and one off the height before dividing: (803 - 3)
    // / 4 = 200 and (301 - 1) / 2 = 150. The content then loses 14 on each side and 11 at top and
    // bottom, giving 172 by 128. The last two rows straddle the limit: a 28 by 22 cell has no
    // content left, a 29 by 23 cell has one pixel.
    const GridCase cases[] = {
        {{803, 301}, {200, 150}, {14, 11, 172, 128}},
        {{1003, 401}, {250, 200}, {14, 11, 222, 178}},
        {{31, 23}, {7, 11}, {14, 11, 0, 0}},
        {{3, 1}, {0, 0}, {14, 11, 0, 0}},
        {{2, 0}, {0, 0}, {14, 11, 0, 0}},
        {{0, 0}, {0, 0}, {14, 11, 0, 0}},
        {{-10, -5}, {0, 0}, {14, 11, 0, 0}},
        {{115, 45}, {28, 22}, {14, 11, 0, 0}},
        {{119, 47}, {29, 23}, {14, 11, 1, 1}},
    };
    for (const GridCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.width() << "x" << c.area.height());
        const QSizeF cell = DashGrid::cellSize(c.area);
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(DashGrid::contentRect(cell), c.content);
    }
}

TEST(DashGridTest, EightTilesFillTwoRowsWithHairlinesBetween)
{
    const DashGrid::Layout l = DashGrid::layout({803, 301}, 4, 4);
    ASSERT_EQ(l.cells.size(), 2);
    EXPECT_EQ(
        l.cells[0], (QList<QRectF> {{0, 0, 200, 150}, {201, 0, 200, 150}, {402, 0, 200, 150}, {603, 0, 200, 150}}));
    // The lower row starts at 151 because the horizontal hairline takes y = 150.
    EXPECT_EQ(l.cells[1][0], QRectF(0, 151, 200, 150));
    EXPECT_EQ(l.cells[1][3], QRectF(603, 151, 200, 150));
    // Three lines per row, each only as tall as its own row, while the horizontal line spans the
    // full width.
    EXPECT_EQ(l.verticalLines.size(), 6);
    EXPECT_EQ(l.verticalLines[0], QRectF(200, 0, 1, 150));
    EXPECT_EQ(l.horizontalLine, QRectF(0, 150, 803, 1));
}

TEST(DashGridTest, ShortRowsAreCentredAndAnEmptyRowKeepsItsHeight)
{
    const DashGrid::Layout l = DashGrid::layout({803, 301}, 2, 0);
    ASSERT_EQ(l.cells[0].size(), 2);
    // Two cells and one hairline, 401 wide, centred in 803.
    EXPECT_EQ(l.cells[0][0], QRectF(201, 0, 200, 150));
    EXPECT_EQ(l.cells[0][1], QRectF(402, 0, 200, 150));
    // The empty second row still counts in the height, so the top cells stay 150 tall and the
    // horizontal line stays at y = 150.
    EXPECT_TRUE(l.cells[1].isEmpty());
    EXPECT_EQ(l.verticalLines.size(), 1);
    EXPECT_EQ(l.horizontalLine.top(), 150);
}

TEST(DashGridTest, RowsTakeFourThenFourAndDropTheRest)
{
    QList<DashTile> ten = DashTiles::all().mid(0, 10);
    // Rows fill in list order, so the last two of the ten tiles appear in neither row.
    const auto rows = DashGrid::rows(ten);
    EXPECT_EQ(rows[0], ten.mid(0, 4));
    EXPECT_EQ(rows[1], ten.mid(4, 4));
    const auto few = DashGrid::rows({DashTile::music, DashTile::shelf, DashTile::today});
    EXPECT_EQ(few[0].size(), 3);
    EXPECT_TRUE(few[1].isEmpty());
}

TEST(DashTextsTest, CompactWindow)
{
    // The arguments are minutes since midnight. Whole hours drop their minutes, 545 keeps a
    // leading zero as 9:05, and 1440 reads 24 instead of wrapping to 0.
    EXPECT_EQ(DashTexts::compactWindow(540, 1080), QStringLiteral("9 \u2013 18"));
    EXPECT_EQ(DashTexts::compactWindow(510, 1050), QStringLiteral("8:30 \u2013 17:30"));
    EXPECT_EQ(DashTexts::compactWindow(0, 1440), QStringLiteral("0 \u2013 24"));
    EXPECT_EQ(DashTexts::compactWindow(545, 1085), QStringLiteral("9:05 \u2013 18:05"));
}

TEST(DashTextsTest, DayAmountThroughTheWorkday)
{
    // The same named zone goes into the time and into make(), so the result doesn't depend on the
    // machine's own zone.
    const QTimeZone zone("Europe/Berlin");
    struct Case
    {
        QTime at;
        QString amount;
        QString label;
        bool bar;
        double fraction;
    };
    // The workday runs from 540 to 1080, nine hours. At 15:55, minute 955, 415 of 540 minutes are
    // gone and 125 remain, hence 2h 5m. The end itself already counts as done, and the bar goes
    // away although the fraction is 1.
    const Case cases[] = {
        {QTime(8, 0), "1h", "until start", false, 0},
        {QTime(8, 59, 30), "<1m", "until start", false, 0},
        {QTime(12, 0), "6h", "left today", true, 1.0 / 3},
        {QTime(15, 55), "2h 5m", "left today", true, 415.0 / 540},
        {QTime(18, 0), "Day done", "", false, 1},
        {QTime(23, 0), "Day done", "", false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at.toString().toStdString());
        const DayProgress dp = DayProgress::make(QDateTime(QDate(2026, 12, 8), c.at, zone), 540, 1080, zone);
        const DashTexts::DayAmount a = DashTexts::dayAmount(dp);
        EXPECT_EQ(a.amount, c.amount);
        EXPECT_EQ(a.label, c.label);
        EXPECT_EQ(a.showsBar, c.bar);
        EXPECT_NEAR(dp.fraction, c.fraction, 1e-9);
    }
}

TEST(DashTextsTest, HoursAndMinutes)
{
    // Seconds are cut off, not rounded, so 3599 stays at 59m. Hours don't roll over into days:
    // 90061 is 25 hours and 61 seconds. Negative and NaN input both read 0m.
    const std::pair<double, const char *> cases[] = {{0, "0m"}, {59, "0m"}, {3599, "59m"}, {3600, "1h 0m"},
        {5400, "1h 30m"}, {90061, "25h 1m"}, {-5, "0m"}, {std::nan(""), "0m"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(DashTexts::hoursMinutes(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(DashTextsTest, WindowBarPercentAndWarning)
{
    struct Case
    {
        qint64 tokens, budget;
        double progress;
        int percent;
        bool warning;
    };
    // Progress stops at 1.0 even at twice the budget, so a bar can't overrun. A zero or negative
    // budget gives zeros instead of a division.
    const Case cases[] = {
        {160'000, 200'000, 0.8, 80, true},
        {100'000, 200'000, 0.5, 50, false},
        {400'000, 200'000, 1.0, 150, true},
        {5, 0, 0, 0, false},
        {5, -3, 0, 0, false},
        {0, 200'000, 0, 0, false},
    };
    for (const Case &c : cases) {
        const DashTexts::WindowFigures w = DashTexts::window(c.tokens, c.budget);
        EXPECT_DOUBLE_EQ(w.progress, c.progress) << c.tokens << "/" << c.budget;
        EXPECT_EQ(w.percent, c.percent) << c.tokens << "/" << c.budget;
        EXPECT_EQ(w.warning, c.warning) << c.tokens << "/" << c.budget;
    }
    const QDateTime now(QDate(2026, 12, 8), QTime(15, 0));
    // The window lasts five hours from its start: 4 h 20 min gone leaves 40 minutes. Past the end
    // the result stays at 0 rather than going negative.
    EXPECT_EQ(DashTexts::windowTimeLeft(now.addSecs(-(4 * 3600 + 20 * 60)), now), 40 * 60);
    EXPECT_EQ(DashTexts::windowTimeLeft(now.addSecs(-30 * 60), now), 4.5 * 3600);
    EXPECT_EQ(DashTexts::windowTimeLeft(now.addSecs(-6 * 3600), now), 0);
}

TEST(DashTextsTest, MeterPercentRoundsHalvesAwayAndSurvivesNaN)
{
    // 12.5 has to become 13; rounding halves to even would give 12.
    EXPECT_EQ(DashTexts::meterPercent(0.125), 13);
    EXPECT_EQ(DashTexts::meterPercent(0.994), 99);
    EXPECT_EQ(DashTexts::meterPercent(1.5), 150); // the text is not clamped
    EXPECT_EQ(DashTexts::meterPercent(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(DashTexts::fraction(5, 0), 0);
    EXPECT_DOUBLE_EQ(DashTexts::fraction(1, 4), 0.25);
}

TEST(DashTextsTest, LauncherPaging)
{
    struct Case
    {
        int count, page;
        int pages, shown;
        QString counter;
        bool back, forward;
        int afterBack, afterForward;
    };
    // Seven apps at five a page need two pages, and an empty list still has one. Back and forward
    // step from the page shown, not the one asked for, and stop at the ends.
    const Case cases[] = {
        {7, 0, 2, 0, "1/2", false, true, 0, 1},
        {7, 1, 2, 1, "2/2", true, false, 0, 1},
        {5, 0, 1, 0, "1/1", false, false, 0, 0},
        {0, 0, 1, 0, "1/1", false, false, 0, 0},
        // The list shrank under page 3: the last page shows, and back leaves it at once.
        {6, 3, 2, 1, "2/2", true, false, 0, 1},
        {3, 5, 1, 0, "1/1", false, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " apps, page " << c.page);
        const DashTexts::Paging p {c.count, 5, c.page};
        EXPECT_EQ(p.pages(), c.pages);
        EXPECT_EQ(p.shown(), c.shown);
        EXPECT_EQ(p.counter(), c.counter);
        EXPECT_EQ(p.canGoBack(), c.back);
        EXPECT_EQ(p.canGoForward(), c.forward);
        EXPECT_EQ(p.back(), c.afterBack);
        EXPECT_EQ(p.forward(), c.afterForward);
    }
}

TEST(DashTextsTest, ToggleGridSizing)
{
    struct Case
    {
        int chosen, shown, size, spacing, columns, rows;
        double symbol;
    };
    // Up to five buttons fit one row at the larger size. The sixth brings a second row and smaller
    // buttons, and anything past ten is not shown. With none chosen the column count stays at 1
    // while the rows drop to 0.
    const Case cases[] = {
        {5, 5, 34, 7, 5, 1, 14},
        {6, 6, 30, 6, 5, 2, 12.5},
        {12, 10, 30, 6, 5, 2, 12.5},
        {3, 3, 34, 7, 3, 1, 14},
        {0, 0, 34, 7, 1, 0, 14},
    };
    for (const Case &c : cases) {
        const DashTexts::ToggleGrid g = DashTexts::toggleGrid(c.chosen);
        EXPECT_EQ(g.shown, c.shown) << c.chosen;
        EXPECT_EQ(g.buttonSize, c.size) << c.chosen;
        EXPECT_EQ(g.spacing, c.spacing) << c.chosen;
        EXPECT_EQ(g.columns, c.columns) << c.chosen;
        EXPECT_EQ(g.rows, c.rows) << c.chosen;
        EXPECT_EQ(g.symbolSize, c.symbol) << c.chosen;
    }
}

} // namespace
