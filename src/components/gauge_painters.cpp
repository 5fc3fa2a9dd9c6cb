#include "components/gauge_painters.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double unit(double progress)
{
    if (std::isnan(progress))
        return 0;
    return std::clamp(progress, 0.0, 1.0);
}

// QPainter arcs count sixteenths of a degree anticlockwise from three o'clock.
constexpr int kArcUnitsPerTurn = 360 * 16;
constexpr int kTopArcUnits = 90 * 16;

void strokeArc(QPainter &p, const QRectF &circle, double from, double to, const QPen &pen)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const int start = kTopArcUnits - int(std::lround(from * kArcUnitsPerTurn));
    const int span = -int(std::lround((to - from) * kArcUnitsPerTurn));
    if (span == 0 && pen.capStyle() != Qt::RoundCap)
        return;
    p.drawArc(circle, start, span);
}

QRectF squareIn(const QRectF &frame)
{
    const double side = std::min(frame.width(), frame.height());
    return {frame.center().x() - side / 2, frame.center().y() - side / 2, side, side};
}

// A capsule standing upright at distance `offset` above the centre, turned by `degrees`.
void drawTick(
    QPainter &p, const QPointF &center, double degrees, double offset, double width, double length, const QColor &color)
{
    p.save();
    p.translate(center);
    p.rotate(degrees);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QRectF r(-width / 2, -offset - length / 2, width, length);
    const double radius = std::min(width, length) / 2;
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

QPen arcPen(const QColor &color, double width, Qt::PenCapStyle cap)
{
    QPen pen(color, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace

namespace GaugeMath {

double ringProgress(double progress, double minimum)
{
    if (std::isnan(progress))
        progress = 0;
    return std::min(std::max(progress, minimum), 1.0);
}

int litTicks(double progress, int ticks)
{
    return int(std::lround(unit(progress) * std::max(ticks, 0)));
}

double dialProgress(double progress, double minimum)
{
    return ringProgress(progress, minimum);
}

double thinBarFill(double progress, double width, double height)
{
    return std::max(unit(progress) * width, height);
}

std::vector<Arc> donutArcs(const std::vector<double> &values, double gap, double minTotal)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    const double total = std::max(sum, minTotal);
    std::vector<Arc> arcs;
    arcs.reserve(values.size());
    double before = 0;
    for (double v : values) {
        const double start = before / total;
        const double arcStart = start + gap / 2;
        const double arcEnd = std::max(arcStart, start + v / total - gap / 2);
        arcs.push_back({arcStart, arcEnd});
        before += v;
    }
    return arcs;
}

std::vector<double> segmentWidths(
    const std::vector<double> &values, double width, double spacing, double minWidth, double minTotal)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    const double total = std::max(sum, minTotal);
    const double n = double(values.size());
    const double room = std::max(width - (n - 1) * spacing, 0.0);
    std::vector<double> widths;
    widths.reserve(values.size());
    for (double v : values)
        widths.push_back(std::max(v * room / total, minWidth));
    return widths;
}

SessionLayout sessionLayout(int completed, int maxBlocks, int groupSize)
{
    completed = std::max(completed, 0);
    maxBlocks = std::max(maxBlocks, 0);
    SessionLayout l;
    l.shown = std::min(completed, maxBlocks);
    const int rounded = (l.shown + groupSize - 1) / groupSize * groupSize;
    l.slotCount = std::max(std::min(rounded, maxBlocks), groupSize);
    l.overflow = std::max(completed - maxBlocks, 0);
    return l;
}

QString sessionTooltip(int completed)
{
    return QStringLiteral("%1 Pomodoro%2 finished today")
        .arg(completed)
        .arg(completed == 1 ? QString() : QStringLiteral("s"));
}

double audioBarHeight(const KitStyle::AudioBars &st, double t, double speed, double phase, bool playing)
{
    if (!playing)
        return st.stillHeight;
    const double wave = std::sin(t * speed + phase) * 0.5 + 0.5;
    return std::max((wave * st.swing + st.minAmplitude) * st.height, st.minBarHeight);
}

} // namespace GaugeMath

void ProgressRingPainter::paint(QPainter &p, const QRectF &frame) const
{
    const QRectF circle = squareIn(frame);
    const double drawn = GaugeMath::ringProgress(progress, st.minProgress);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    strokeArc(p, circle, 0, 1, arcPen(st.track, lineWidth, Qt::FlatCap));
    if (glow) {
        // A soft halo in the tint: wider, fainter strokes under the arc.
        constexpr int kLayers = 5;
        for (int i = kLayers; i >= 1; --i) {
            const double spread = st.glowRadius * i / kLayers;
            const double alpha = st.glowOpacity / (kLayers + 1) * (kLayers + 1 - i) / kLayers;
            strokeArc(p, circle, 0, drawn,
                arcPen(NotchTheme::withOpacity(tint, alpha), lineWidth + 2 * spread, Qt::RoundCap));
        }
    }
    strokeArc(p, circle, 0, drawn, arcPen(tint, lineWidth, Qt::RoundCap));
    p.restore();
}

void TickGaugePainter::paint(QPainter &p, const QRectF &frame) const
{
    if (ticks <= 0)
        return;
    const QRectF square = squareIn(frame);
    const double radius = square.width() / 2;
    const int lit = GaugeMath::litTicks(progress, ticks);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < ticks; ++i)
        drawTick(p, square.center(), 360.0 * i / ticks, radius - tickLength / 2, tickWidth, tickLength,
            i < lit ? color : st.unlit);
    p.restore();
}

void TickGaugePainter::paintTick(QPainter &p, const QRectF &frame, int index, bool lit) const
{
    if (ticks <= 0)
        return;
    const QRectF square = squareIn(frame);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    drawTick(p, square.center(), 360.0 * index / ticks, square.width() / 2 - tickLength / 2, tickWidth, tickLength,
        lit ? color : st.unlit);
    p.restore();
}

QRectF TickGaugePainter::tickBounds(const QRectF &frame, int index) const
{
    if (ticks <= 0)
        return {};
    const QRectF square = squareIn(frame);
    const double offset = square.width() / 2 - tickLength / 2;
    QTransform turn;
    turn.translate(square.center().x(), square.center().y());
    turn.rotate(360.0 * index / ticks);
    // A pixel of room on every side for the antialiased edge.
    return turn.mapRect(QRectF(-tickWidth / 2, -offset - tickLength / 2, tickWidth, tickLength)).adjusted(-1, -1, 1, 1);
}

QPointF DialRingPainter::knobCenter(const QRectF &frame) const
{
    const QRectF square = squareIn(frame);
    const double r = square.width() / 2 - lineWidth / 2;
    const double angle = (GaugeMath::dialProgress(progress, st.minProgress) * 360.0 - 90.0) * std::numbers::pi / 180.0;
    return square.center() + QPointF(r * std::cos(angle), r * std::sin(angle));
}

void DialRingPainter::paint(QPainter &p, const QRectF &frame) const
{
    paintFace(p, frame);
    paintValue(p, frame);
}

void DialRingPainter::paintFace(QPainter &p, const QRectF &frame) const
{
    const QRectF square = squareIn(frame);
    const double r = square.width() / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < std::max(ticks, 0); ++i) {
        const bool major = i % st.majorEvery == 0;
        drawTick(p, square.center(), 360.0 * i / ticks, r - lineWidth - st.tickInset, st.tickWidth,
            major ? st.majorLength : st.minorLength, major ? st.majorColor : st.minorColor);
    }
    const QRectF ring = square.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    strokeArc(p, ring, 0, 1, arcPen(st.track, lineWidth, Qt::FlatCap));
    p.restore();
}

void DialRingPainter::paintValue(QPainter &p, const QRectF &frame) const
{
    const QRectF square = squareIn(frame);
    const double drawn = GaugeMath::dialProgress(progress, st.minProgress);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = square.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    strokeArc(p, ring, 0, drawn, arcPen(color, lineWidth, Qt::RoundCap));

    const QPointF knob = knobCenter(frame);
    const double d = lineWidth * st.knobScale;
    p.setPen(Qt::NoPen);
    constexpr int kShadowLayers = 3;
    for (int i = kShadowLayers; i >= 1; --i) {
        const double spread = st.knobShadowRadius * i / kShadowLayers;
        p.setBrush(NotchTheme::withOpacity(st.knobShadow, 1.0 / (kShadowLayers + 1)));
        p.drawEllipse(knob + QPointF(0, st.knobShadowOffsetY), d / 2 + spread / 2, d / 2 + spread / 2);
    }
    p.setBrush(st.knob);
    p.drawEllipse(knob, d / 2, d / 2);
    p.restore();
}

void DonutChartPainter::paint(QPainter &p, const QRectF &frame) const
{
    const QRectF circle = squareIn(frame).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    strokeArc(p, circle, 0, 1, arcPen(st.track, lineWidth, Qt::FlatCap));
    std::vector<double> values;
    values.reserve(segments.size());
    for (const DonutSegment &s : segments)
        values.push_back(s.value);
    const std::vector<GaugeMath::Arc> arcs = GaugeMath::donutArcs(values, gap, st.minTotal);
    for (size_t i = 0; i < arcs.size(); ++i) {
        QPen pen = arcPen(segments[i].color, lineWidth, Qt::FlatCap);
        pen.setMiterLimit(st.miterLimit);
        strokeArc(p, circle, arcs[i].start, arcs[i].end, pen);
    }
    p.restore();
}

void SegmentedBarPainter::paint(QPainter &p, const QRectF &frame) const
{
    std::vector<double> values;
    values.reserve(segments.size());
    for (const DonutSegment &s : segments)
        values.push_back(s.value);
    const std::vector<double> widths
        = GaugeMath::segmentWidths(values, frame.width(), st.spacing, st.minSegmentWidth, st.minTotal);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double top = frame.center().y() - height / 2;
    double x = frame.left();
    for (size_t i = 0; i < widths.size(); ++i) {
        p.setBrush(segments[i].color);
        const double radius = std::min(widths[i], height) / 2;
        p.drawRoundedRect(QRectF(x, top, widths[i], height), radius, radius);
        x += widths[i] + st.spacing;
    }
    p.restore();
}

void ThinBarPainter::paint(QPainter &p, const QRectF &frame) const
{
    const double top = frame.center().y() - height / 2;
    const double radius = height / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(st.track);
    p.drawRoundedRect(QRectF(frame.left(), top, frame.width(), height), radius, radius);
    p.setBrush(color);
    const double fill = GaugeMath::thinBarFill(progress, frame.width(), height);
    p.drawRoundedRect(QRectF(frame.left(), top, fill, height), radius, radius);
    p.restore();
}

QSizeF SessionBlocksPainter::size() const
{
    const GaugeMath::SessionLayout l = GaugeMath::sessionLayout(completed, maxBlocks, st.groupSize);
    const int groups = (l.slotCount - 1) / st.groupSize;
    double w = l.slotCount * width + (l.slotCount - 1) * st.spacing + groups * st.groupGap;
    double h = height;
    if (l.overflow > 0) {
        const QFontMetricsF fm(st.overflowFont);
        w += st.spacing + st.overflowPadding + fm.horizontalAdvance(QStringLiteral("+%1").arg(l.overflow));
        h = std::max(h, fm.height());
    }
    return {w, h};
}

void SessionBlocksPainter::paint(QPainter &p, const QPointF &topLeft) const
{
    const GaugeMath::SessionLayout l = GaugeMath::sessionLayout(completed, maxBlocks, st.groupSize);
    const QSizeF total = size();
    const double midY = topLeft.y() + total.height() / 2;
    const double radius = height / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    double x = topLeft.x();
    for (int i = 0; i < l.slotCount; ++i) {
        if (i > 0 && i % st.groupSize == 0)
            x += st.groupGap;
        const QRectF block(x, midY - height / 2, width, height);
        const double share = i < int(fill.size()) ? std::clamp(fill[size_t(i)], 0.0, 1.0) : (i < l.shown ? 1.0 : 0.0);
        p.setBrush(NotchTheme::mix(st.empty, color, share));
        p.drawRoundedRect(block, radius, radius);
        x += width + st.spacing;
    }
    if (l.overflow > 0) {
        const QString text = QStringLiteral("+%1").arg(l.overflow);
        const QFontMetricsF fm(st.overflowFont);
        p.setFont(st.overflowFont);
        p.setPen(st.overflowColor);
        p.drawText(QRectF(x + st.overflowPadding, midY - fm.height() / 2, fm.horizontalAdvance(text) + 1, fm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.restore();
}

QSizeF AudioBarsPainter::size() const
{
    const double n = double(std::max(st.barCount, 0));
    return {n * st.barWidth + std::max(n - 1, 0.0) * st.spacing, st.height};
}

void AudioBarsPainter::paint(QPainter &p, const QRectF &rect) const
{
    const QSizeF s = size();
    double x = rect.center().x() - s.width() / 2;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    for (int i = 0; i < st.barCount && i < int(heights.size()); ++i) {
        const double h = std::max(heights[size_t(i)], st.minBarHeight);
        p.drawRoundedRect(QRectF(x, rect.bottom() - h, st.barWidth, h), st.barRadius, st.barRadius);
        x += st.barWidth + st.spacing;
    }
    p.restore();
}
