#pragma once

#include "components/kit_styles.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <array>
#include <vector>

class QPainter;

// One identified value with a colour: a slice of a donut chart or a segmented bar.
struct DonutSegment
{
    QUuid id;
    double value = 0;
    QColor color;
};

// The geometry of the indicators, free of painting so it can be checked in tables. Every
// indicator clamps its progress itself; callers may pass any value, NaN included (read as 0).
namespace GaugeMath {

// Ring progress drawn: never below a 0.001 sliver, never above a full turn.
[[nodiscard]] double ringProgress(double progress, double minimum = 0.001);
// Ticks lit for a progress: round(clamped progress × ticks).
[[nodiscard]] int litTicks(double progress, int ticks);
// Dial progress drawn: at least 0.0001 so the knob has a direction.
[[nodiscard]] double dialProgress(double progress, double minimum = 0.0001);
// Filled width of a thin bar: at least its height (a round dot at 0).
[[nodiscard]] double thinBarFill(double progress, double width, double height);

// One donut arc as fractions of the full circle, from the top, clockwise.
struct Arc
{
    double start = 0;
    double end = 0;
};
// Arcs of the segments with `gap` (fraction of the circle) split around each; an arc narrower
// than its gap collapses to zero length at its start rather than running backwards.
[[nodiscard]] std::vector<Arc> donutArcs(const std::vector<double> &values, double gap, double minTotal = 0.0001);
// Widths of the capsules of a segmented bar of `width` with `spacing` between them.
[[nodiscard]] std::vector<double> segmentWidths(
    const std::vector<double> &values, double width, double spacing, double minWidth, double minTotal = 0.0001);

struct SessionLayout
{
    int shown = 0; // filled blocks
    int slotCount = 0; // blocks drawn
    int overflow = 0; // finished beyond the blocks, shown as "+N"
};
[[nodiscard]] SessionLayout sessionLayout(int completed, int maxBlocks, int groupSize = 4);
// "3 Pomodoros finished today", "1 Pomodoro finished today".
[[nodiscard]] QString sessionTooltip(int completed);

// Height of equaliser bar i at time t (seconds), playing or still.
[[nodiscard]] double audioBarHeight(const KitStyle::AudioBars &st, double t, double speed, double phase, bool playing);

} // namespace GaugeMath

// Painters: each draws one indicator into a rectangle, so views and tests can render them
// anywhere. All angles start at the top and turn clockwise.

struct ProgressRingPainter
{
    double progress = 0;
    double lineWidth = 4;
    QColor tint;
    bool glow = false;
    const KitStyle::ProgressRing &st = KitStyle::progressRing();
    // The ring's stroke is centred on the frame's edge.
    void paint(QPainter &p, const QRectF &frame) const;
};

struct TickGaugePainter
{
    double progress = 0;
    QColor color;
    int ticks = 40;
    double tickLength = 6;
    double tickWidth = 2;
    const KitStyle::TickGauge &st = KitStyle::tickGauge();
    void paint(QPainter &p, const QRectF &frame) const;
    // Tick `index` alone, lit or not, exactly as paint() draws it.
    void paintTick(QPainter &p, const QRectF &frame, int index, bool lit) const;
    // The area tick `index` can touch, its antialiased edge included.
    [[nodiscard]] QRectF tickBounds(const QRectF &frame, int index) const;
};

struct DialRingPainter
{
    double progress = 0;
    QColor color;
    double lineWidth = 8;
    int ticks = 60;
    const KitStyle::DialRing &st = KitStyle::dialRing();
    void paint(QPainter &p, const QRectF &frame) const;
    // The two layers: the face (ticks and track) does not depend on the progress, so a view
    // can keep it in a pixmap; the value is the arc and the knob.
    void paintFace(QPainter &p, const QRectF &frame) const;
    void paintValue(QPainter &p, const QRectF &frame) const;
    // Centre of the knob for the drawn progress.
    [[nodiscard]] QPointF knobCenter(const QRectF &frame) const;
};

struct DonutChartPainter
{
    std::vector<DonutSegment> segments;
    double lineWidth = 10;
    double gap = 0.01;
    const KitStyle::DonutChart &st = KitStyle::donutChart();
    void paint(QPainter &p, const QRectF &frame) const;
};

struct SegmentedBarPainter
{
    std::vector<DonutSegment> segments;
    double height = 6;
    const KitStyle::SegmentedBar &st = KitStyle::segmentedBar();
    void paint(QPainter &p, const QRectF &frame) const;
};

struct ThinBarPainter
{
    double progress = 0;
    QColor color;
    double height = 4;
    const KitStyle::ThinBar &st = KitStyle::thinBar();
    void paint(QPainter &p, const QRectF &frame) const;
};

struct SessionBlocksPainter
{
    int completed = 0;
    int maxBlocks = 8;
    QColor color;
    double height = 6;
    double width = 14;
    // Filled share of each block while a change animates (1 = filled); empty means use completed.
    std::vector<double> fill;
    const KitStyle::SessionBlocks &st = KitStyle::sessionBlocks();
    [[nodiscard]] QSizeF size() const;
    void paint(QPainter &p, const QPointF &topLeft) const;
};

struct AudioBarsPainter
{
    std::vector<double> heights;
    QColor tint;
    const KitStyle::AudioBars &st = KitStyle::audioBars();
    [[nodiscard]] QSizeF size() const;
    // Bars stand on the bottom edge of the rectangle, centred horizontally.
    void paint(QPainter &p, const QRectF &rect) const;
};
