#include "components/gauges.h"

#include "kit_test_util.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using kittest::over;
using kittest::render;
using kittest::settle;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

QImage paintInto(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    draw(p);
    return img;
}
} // namespace

TEST(GaugeMath, ClampingAndMinimumMarks)
{
    struct Case
    {
        double progress;
        double ring;
        double dial;
        int ticksOf40;
        double barFillOf100At4;
    };
    const Case cases[] = {
        {0, 0.001, 0.0001, 0, 4},
        {-1, 0.001, 0.0001, 0, 4},
        {0.5, 0.5, 0.5, 20, 50},
        {0.37, 0.37, 0.37, 15, 37},
        {1, 1, 1, 40, 100},
        {1.7, 1, 1, 40, 100},
        {0.02, 0.02, 0.02, 1, 4},
        {kNaN, 0.001, 0.0001, 0, 4},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(GaugeMath::ringProgress(c.progress), c.ring) << c.progress;
        EXPECT_DOUBLE_EQ(GaugeMath::dialProgress(c.progress), c.dial) << c.progress;
        EXPECT_EQ(GaugeMath::litTicks(c.progress, 40), c.ticksOf40) << c.progress;
        EXPECT_DOUBLE_EQ(GaugeMath::thinBarFill(c.progress, 100, 4), c.barFillOf100At4) << c.progress;
    }
    EXPECT_EQ(GaugeMath::litTicks(0.5, 0), 0);
    EXPECT_EQ(GaugeMath::litTicks(0.5, -3), 0);
}

TEST(GaugeMath, DonutArcsNeverRunBackwards)
{
    EXPECT_TRUE(GaugeMath::donutArcs({}, 0.02).empty());
    const auto arcs = GaugeMath::donutArcs({3, 1, 0.001}, 0.02);
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_NEAR(arcs[0].start, 0.01, 1e-9);
    EXPECT_NEAR(arcs[0].end, 3 / 4.001 - 0.01, 1e-9);
    EXPECT_NEAR(arcs[1].start, 3 / 4.001 + 0.01, 1e-9);
    // Narrower than its gap: zero length at its start.
    EXPECT_DOUBLE_EQ(arcs[2].end, arcs[2].start);
    // All zero: the total floor keeps the arithmetic finite.
    for (const auto &a : GaugeMath::donutArcs({0, 0}, 0.02)) {
        EXPECT_TRUE(std::isfinite(a.start));
        EXPECT_GE(a.end, a.start);
    }
}

TEST(GaugeMath, SegmentWidths)
{
    const auto w = GaugeMath::segmentWidths({1, 3, 0}, 206, 3, 4);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_DOUBLE_EQ(w[0], 50);
    EXPECT_DOUBLE_EQ(w[1], 150);
    EXPECT_DOUBLE_EQ(w[2], 4); // a zero value still shows a 4-pt capsule
    const auto zeros = GaugeMath::segmentWidths({0, 0}, 100, 3, 4);
    EXPECT_DOUBLE_EQ(zeros[0], 4);
}

TEST(GaugeMath, SessionBlocksLayout)
{
    struct Case
    {
        int completed, maxBlocks, shown, slotCount, overflow;
    };
    const Case cases[] = {
        {0, 8, 0, 4, 0},
        {1, 8, 1, 4, 0},
        {4, 8, 4, 4, 0},
        {5, 8, 5, 8, 0},
        {8, 8, 8, 8, 0},
        {10, 8, 8, 8, 2},
        {5, 6, 5, 6, 0},
        {0, 2, 0, 4, 0},
        {-3, 8, 0, 4, 0},
        {13, 16, 13, 16, 0},
    };
    for (const Case &c : cases) {
        const auto l = GaugeMath::sessionLayout(c.completed, c.maxBlocks);
        EXPECT_EQ(l.shown, c.shown) << c.completed << "/" << c.maxBlocks;
        EXPECT_EQ(l.slotCount, c.slotCount) << c.completed << "/" << c.maxBlocks;
        EXPECT_EQ(l.overflow, c.overflow) << c.completed << "/" << c.maxBlocks;
    }
    EXPECT_EQ(GaugeMath::sessionTooltip(1), "1 Pomodoro finished today");
    EXPECT_EQ(GaugeMath::sessionTooltip(3), "3 Pomodoros finished today");
    EXPECT_EQ(GaugeMath::sessionTooltip(0), "0 Pomodoros finished today");
}

TEST(GaugeMath, AudioBarHeights)
{
    const auto &st = KitStyle::audioBars();
    EXPECT_DOUBLE_EQ(GaugeMath::audioBarHeight(st, 123, 7, 0, false), 3.36);
    for (double t : {0.0, 0.1, 0.7, 12.5}) {
        const double h = GaugeMath::audioBarHeight(st, t, 9.5, 1.3, true);
        EXPECT_GE(h, 0.35 * 12 - 1e-9);
        EXPECT_LE(h, 12 + 1e-9);
        EXPECT_NEAR(h, ((std::sin(t * 9.5 + 1.3) * 0.5 + 0.5) * 0.65 + 0.35) * 12, 1e-9);
    }
}

TEST(ProgressRing, ZeroDrawsASliverAtTheTopAndOverflowAFullRing)
{
    const QColor tint = NotchTheme::gold();
    const QRectF frame(10, 10, 80, 80);
    const QImage zero = paintInto({100, 100}, [&](QPainter &p) {
        ProgressRingPainter {0, 6, tint, false}.paint(p, frame);
    });
    const QImage full = paintInto({100, 100}, [&](QPainter &p) {
        ProgressRingPainter {1.7, 6, tint, false}.paint(p, frame);
    });
    const QColor track = over(KitStyle::progressRing().track);
    EXPECT_COLOR_NEAR(zero.pixelColor(50, 10), tint); // round cap of the sliver at the top
    EXPECT_COLOR_NEAR(zero.pixelColor(50, 90), track);
    EXPECT_COLOR_NEAR(zero.pixelColor(10, 50), track);
    EXPECT_COLOR_NEAR(full.pixelColor(50, 90), tint);
    EXPECT_COLOR_NEAR(full.pixelColor(10, 50), tint);
    EXPECT_COLOR_NEAR(full.pixelColor(50, 50), QColor(Qt::black));
}

TEST(ProgressRing, QuarterGoesClockwiseFromTheTop)
{
    const QColor tint = NotchTheme::teal();
    const QImage img = paintInto({100, 100}, [&](QPainter &p) {
        ProgressRingPainter {0.25, 6, tint, false}.paint(p, QRectF(10, 10, 80, 80));
    });
    const QColor track = over(KitStyle::progressRing().track);
    EXPECT_COLOR_NEAR(img.pixelColor(78, 22), tint); // upper right
    EXPECT_COLOR_NEAR(img.pixelColor(22, 22), track); // upper left
}

TEST(ProgressRing, WidgetClampsAndAnimatesWithContentSpring)
{
    ProgressRing ring(0.2, 4, NotchTheme::gold(), true);
    EXPECT_DOUBLE_EQ(ring.margin(), 2 + 10);
    ring.setProgress(5);
    EXPECT_TRUE(Anim::Ticker::instance().isRunning());
    settle();
    EXPECT_DOUBLE_EQ(ring.drawnProgress(), 1.0);
    ring.setProgress(-2);
    settle();
    EXPECT_DOUBLE_EQ(ring.drawnProgress(), 0.001);
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
}

TEST(TickGauge, LightsTheFirstTicksClockwise)
{
    const QColor lit = NotchTheme::positive();
    const QImage img = paintInto({100, 100}, [&](QPainter &p) {
        TickGaugePainter {0.5, lit, 40, 8, 3}.paint(p, QRectF(0, 0, 100, 100));
    });
    const QColor unlit = over(KitStyle::tickGauge().unlit);
    EXPECT_COLOR_NEAR(img.pixelColor(50, 4), lit); // tick 0 at the top
    EXPECT_COLOR_NEAR(img.pixelColor(96, 50), lit); // tick 10 on the right
    EXPECT_COLOR_NEAR(img.pixelColor(50, 96), unlit); // tick 20 at the bottom: the 21st, unlit
    EXPECT_COLOR_NEAR(img.pixelColor(4, 50), unlit);

    TickGauge gauge({0.5, lit, 40, 8, 3});
    EXPECT_EQ(gauge.litTicks(), 20);
    gauge.setProgress(-1);
    settle();
    EXPECT_EQ(gauge.litTicks(), 0);
}

// The widget copies its ticks from images made once; on screen that must match drawing them.
TEST(TickGauge, DrawsExactlyWhatThePainterDraws)
{
    const struct
    {
        int side;
        int ticks;
        double length;
        double width;
        double progress;
        double ratio;
    } cases[] = {
        {64, 36, 7, 2.2, 0.0, 1}, // the stats page's gauge
        {64, 36, 7, 2.2, 0.43, 1},
        {64, 36, 7, 2.2, 1.0, 1},
        {64, 36, 7, 2.2, 0.43, 2},
        {57, 40, 6, 2, 0.61, 1}, // an odd side puts the centre between pixels
        {57, 40, 6, 2, 0.61, 1.5},
        {80, 12, 10, 4, 0.5, 1.25},
    };
    for (const auto &c : cases) {
        const QColor lit = NotchTheme::blue();
        TickGauge gauge({c.progress, lit, c.ticks, c.length, c.width});
        gauge.resize(c.side, c.side);
        const QSize pixels(int(std::ceil(c.side * c.ratio)), int(std::ceil(c.side * c.ratio)));
        QImage shown(pixels, QImage::Format_ARGB32_Premultiplied);
        shown.setDevicePixelRatio(c.ratio);
        shown.fill(Qt::black);
        gauge.render(&shown, {}, {}, QWidget::DrawChildren);
        QImage drawn(pixels, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(c.ratio);
        drawn.fill(Qt::black);
        {
            QPainter p(&drawn);
            TickGaugePainter {c.progress, lit, c.ticks, c.length, c.width}.paint(p, QRectF(0, 0, c.side, c.side));
        }
        int differing = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                differing += kittest::near(shown.pixelColor(x, y), drawn.pixelColor(x, y), 1) ? 0 : 1;
        EXPECT_EQ(differing, 0) << c.side << " px, " << c.ticks << " ticks at " << c.progress << ", ratio " << c.ratio;
    }
}

// The gauge stops its spring once no tick can change any more: frame by frame it must light
// what the whole spring would, and then stop sooner.
TEST(TickGauge, EndsItsAnimationEarlyButShowsEveryFrameAsTheWholeSpringWould)
{
    const struct
    {
        double from;
        double to;
    } cases[] = {
        {0.1, 0.9},
        {0.9, 0.1},
        {0.2, 0.26}, // two ticks
        {0.30, 0.3195}, // onto a tick's edge (11.5 of 36): the overshoot must still show
        {0.5, 1.0}, // overshooting the end, clamped
        {0.6, 0.0},
    };
    constexpr int kTicks = 36;
    constexpr double kFrame = Anim::Ticker::kFrameMs / 1000.0;
    for (const auto &c : cases) {
        TickGauge gauge({c.from, NotchTheme::positive(), kTicks, 7, 2.2});
        Anim::SpringValue whole(KitStyle::tickGauge().spring, c.from);
        gauge.setProgress(c.to);
        whole.setTarget(c.to);
        int frames = 0;
        int gaugeFrames = 0;
        while (whole.isMoving() && frames < 600) {
            Anim::Ticker::instance().advance(kFrame);
            ++frames;
            gaugeFrames += gauge.isAnimating() ? 1 : 0;
            ASSERT_EQ(gauge.litTicks(), GaugeMath::litTicks(whole.value(), kTicks))
                << c.from << " to " << c.to << ", frame " << frames;
        }
        EXPECT_EQ(gauge.litTicks(), GaugeMath::litTicks(c.to, kTicks));
        EXPECT_FALSE(gauge.isAnimating());
        EXPECT_LT(gaugeFrames, frames) << c.from << " to " << c.to;
    }
}

TEST(DialRing, KnobSitsOnTheArcEnd)
{
    DialRingPainter top {0, Qt::white, 10, 60};
    const QRectF frame(0, 0, 200, 200);
    const QPointF k0 = top.knobCenter(frame);
    EXPECT_NEAR(k0.x(), 100, 0.1);
    EXPECT_NEAR(k0.y(), 5, 0.1);
    DialRingPainter quarter {0.25, Qt::white, 10, 60};
    const QPointF k1 = quarter.knobCenter(frame);
    EXPECT_NEAR(k1.x(), 195, 0.1);
    EXPECT_NEAR(k1.y(), 100, 0.1);
    const QImage img = paintInto({200, 200}, [&](QPainter &p) { quarter.paint(p, frame); });
    EXPECT_COLOR_NEAR(img.pixelColor(195, 100), QColor(Qt::white));
}

TEST(DonutChart, NoSegmentsDrawsTheTrackOnly)
{
    const QImage img = paintInto({100, 100}, [&](QPainter &p) {
        DonutChartPainter {{}, 10, 0.02}.paint(p, QRectF(0, 0, 100, 100));
    });
    EXPECT_COLOR_NEAR(img.pixelColor(50, 5), over(KitStyle::donutChart().track));
    EXPECT_COLOR_NEAR(img.pixelColor(50, 95), over(KitStyle::donutChart().track));
}

TEST(DonutChart, SegmentsInOrderWithGaps)
{
    const QColor a = NotchTheme::blue();
    const QColor b = NotchTheme::orange();
    const QImage img = paintInto({100, 100}, [&](QPainter &p) {
        DonutChartPainter {{{QUuid::createUuid(), 1, a}, {QUuid::createUuid(), 1, b}}, 10, 0.04}.paint(
            p, QRectF(0, 0, 100, 100));
    });
    EXPECT_COLOR_NEAR(img.pixelColor(95, 50), a); // first half: right side
    EXPECT_COLOR_NEAR(img.pixelColor(5, 50), b); // second half: left side
    EXPECT_COLOR_NEAR(img.pixelColor(50, 5), over(KitStyle::donutChart().track)); // gap at the top
}

TEST(ThinBar, ZeroStillShowsADot)
{
    const QColor c = NotchTheme::gold();
    const QImage img = paintInto({100, 6}, [&](QPainter &p) {
        ThinBarPainter {0, c, 6}.paint(p, QRectF(0, 0, 100, 6));
    });
    EXPECT_COLOR_NEAR(img.pixelColor(3, 3), c);
    EXPECT_COLOR_NEAR(img.pixelColor(10, 3), over(KitStyle::thinBar().track));
    const QImage half = paintInto({100, 6}, [&](QPainter &p) {
        ThinBarPainter {0.5, c, 6}.paint(p, QRectF(0, 0, 100, 6));
    });
    EXPECT_COLOR_NEAR(half.pixelColor(45, 3), c);
    EXPECT_COLOR_NEAR(half.pixelColor(55, 3), over(KitStyle::thinBar().track));
}

TEST(ThinBar, AnimatesOnlyMovesThatShow)
{
    // 200 points wide: 0.001 is a fifth of a pixel, 0.01 two pixels.
    ThinBar bar(0.5, NotchTheme::gold(), 4);
    bar.resize(200, 4);
    bar.setAttribute(Qt::WA_DontShowOnScreen);
    bar.show();
    settle();
    struct Case
    {
        double to;
        double drawn;
        bool animates;
    };
    for (const Case c : {Case {0.501, 0.5, false}, Case {0.5015, 0.5, false}, Case {0.51, 0.51, true}}) {
        bar.setProgress(c.to);
        EXPECT_EQ(Anim::Ticker::instance().isRunning(), c.animates) << c.to;
        settle();
        EXPECT_NEAR(bar.drawnProgress(), c.drawn, 1e-9) << c.to;
    }
}

TEST(ProgressRing, ACountdownTickingBelowAPixelNeverAnimates)
{
    ProgressRing ring(0.2, 2.5, NotchTheme::gold(), false);
    ring.resize(20, 20);
    ring.setAttribute(Qt::WA_DontShowOnScreen);
    ring.show();
    settle();
    int animatedTicks = 0;
    for (int i = 1; i <= 40; ++i) { // ten seconds of a one-hour block, four ticks a second
        ring.setProgress(0.2 + i * 0.25 / 3600);
        animatedTicks += Anim::Ticker::instance().isRunning() ? 1 : 0;
        Anim::Ticker::instance().advance(0.25);
    }
    EXPECT_EQ(animatedTicks, 0);
    // A move that shows animates, and the next small tick does not restart it.
    ring.setProgress(0.3);
    EXPECT_TRUE(Anim::Ticker::instance().isRunning());
    Anim::Ticker::instance().advance(0.05);
    const double drawn = ring.drawnProgress();
    ring.setProgress(0.3 + 0.25 / 3600);
    Anim::Ticker::instance().advance(0.016);
    EXPECT_GT(ring.drawnProgress(), drawn) << "still on its way";
    settle();
    EXPECT_NEAR(ring.drawnProgress(), 0.3, 1e-3);
}

TEST(SegmentedBar, ZeroValueKeepsItsCapsule)
{
    const QImage img = paintInto({100, 8}, [&](QPainter &p) {
        SegmentedBarPainter {{{QUuid::createUuid(), 0, Qt::red}, {QUuid::createUuid(), 1, Qt::green}}, 8}.paint(
            p, QRectF(0, 0, 100, 8));
    });
    EXPECT_COLOR_NEAR(img.pixelColor(2, 4), QColor(Qt::red));
    EXPECT_COLOR_NEAR(img.pixelColor(5, 4), QColor(Qt::black)); // the 3-pt spacing
    EXPECT_COLOR_NEAR(img.pixelColor(50, 4), QColor(Qt::green));
}

TEST(SessionBlocks, OverflowAndTooltip)
{
    SessionBlocks blocks({10, 8, NotchTheme::gold(), 6, 14});
    EXPECT_EQ(blocks.layoutNow().slotCount, 8);
    EXPECT_EQ(blocks.layoutNow().overflow, 2);
    EXPECT_EQ(blocks.toolTip(), "10 Pomodoros finished today");
    const QFontMetricsF fm(KitStyle::sessionBlocks().overflowFont);
    // 8 blocks of 14 with 4 between, one group gap of 5, then spacing, padding and "+2".
    EXPECT_NEAR(blocks.sizeHint().width(), 8 * 14 + 7 * 4 + 5 + 4 + 2 + fm.horizontalAdvance("+2"), 1.0);

    SessionBlocks empty({0, 8, NotchTheme::gold(), 6, 14});
    empty.resize(empty.sizeHint());
    const QImage img = render(empty);
    EXPECT_EQ(img.width(), 4 * 14 + 3 * 4);
    EXPECT_COLOR_NEAR(img.pixelColor(7, img.height() / 2), over(KitStyle::sessionBlocks().empty));

    SessionBlocks one({1, 8, NotchTheme::gold(), 6, 14});
    EXPECT_EQ(one.toolTip(), "1 Pomodoro finished today");
    one.setCompleted(5);
    settle();
    one.resize(one.sizeHint());
    const QImage five = render(one);
    EXPECT_EQ(five.width(), 8 * 14 + 7 * 4 + 5);
    const int midY = five.height() / 2;
    EXPECT_COLOR_NEAR(five.pixelColor(4 * 18 + 5 + 7, midY), NotchTheme::gold()); // fifth block
    EXPECT_COLOR_NEAR(five.pixelColor(5 * 18 + 5 + 7, midY), over(KitStyle::sessionBlocks().empty));
}

TEST(AudioBars, StillBarsCostNothing)
{
    QWidget window;
    auto *bars = new AudioBars(false, NotchTheme::positive(), &window);
    window.show();
    QCoreApplication::processEvents();
    settle();
    EXPECT_FALSE(bars->isAnimating());
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
    for (double h : bars->barHeights())
        EXPECT_DOUBLE_EQ(h, 3.36);
    EXPECT_EQ(bars->barHeights().size(), 4u);
    EXPECT_EQ(bars->speeds(), (std::vector<double> {7.0, 9.5, 8.2, 11.0}));
    EXPECT_EQ(bars->phases(), (std::vector<double> {0.0, 1.3, 2.1, 0.7}));
}

TEST(AudioBars, MoveOnlyWhilePlayingAndShown)
{
    QWidget window;
    auto *bars = new AudioBars(true, NotchTheme::positive(), &window);
    EXPECT_FALSE(bars->isAnimating()); // not shown yet
    window.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(bars->isAnimating());
    Anim::Ticker::instance().advance(0.5);
    bool moved = false;
    for (double h : bars->barHeights())
        moved = moved || h != 3.36;
    EXPECT_TRUE(moved);

    window.hide();
    settle();
    EXPECT_FALSE(bars->isAnimating());
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());

    window.show();
    EXPECT_TRUE(bars->isAnimating());
    bars->setPlaying(false);
    settle();
    EXPECT_FALSE(bars->isAnimating());
    for (double h : bars->barHeights())
        EXPECT_DOUBLE_EQ(h, 3.36);
}
