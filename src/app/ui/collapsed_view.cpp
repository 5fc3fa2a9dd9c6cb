#include "app/ui/collapsed_view.h"

#include "components/gauge_painters.h"
#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/timer_digits.h"
#include "core/live_activity.h"
#include "core/notch_state.h"
#include "core/timer_activity_feed.h"
#include "platform/clock/clock.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

#include <cmath>

namespace {

constexpr double kZone = 68;
constexpr double kGlyphBox = 20;

QColor color(const Rgba &rgba)
{
    return NotchTheme::toQColor(rgba);
}

QFont valueFont()
{
    return NotchTheme::font(12, QFont::DemiBold);
}

// A pulsing status symbol breathes between 1 and 0.4 over 4 s in whole-second steps (1, 0.7,
// 0.4, 0.7), so a running timer's seconds tick brings every step and the breath costs no
// wake-up or paint of its own; the agent's mark between 1 and 0.4, easing 0.8 s each way.
constexpr Anim::Pulse::Shape kSymbolPulse {4.0, 0.4, 4};
constexpr Anim::Pulse::Shape kMarkPulse {1.6, 0.4, 8};

// Steps of the timer ring's fraction: about a quarter of a pixel of arc on the collapsed ring,
// so it is stroked anew every few seconds of a block rather than at each tick.
constexpr double kRingSteps = 128;

bool isTimer(const QString &kind)
{
    return kind == QLatin1String("pomodoro") || kind == QLatin1String("quickTimer")
        || kind == QLatin1String("stopwatch");
}

bool sameLeading(const CollapsedContent &a, const CollapsedContent &b)
{
    return a.kindKey == b.kindKey && a.leading == b.leading && a.symbol == b.symbol && a.symbolColor == b.symbolColor
        && a.pulse == b.pulse && a.leadingText == b.leadingText && a.leadingTextColor == b.leadingTextColor
        && a.artwork == b.artwork;
}

} // namespace

CollapsedView::CollapsedView(NotchState &state, LiveActivityCenter &center, double inset, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_center(center)
    , m_inset(inset)
    , m_motion([this](double seconds) {
        m_phase += seconds;
        update(trailingZone().toAlignedRect().adjusted(-2, -2, 2, 2));
        return true;
    })
    // A step paints at once, in the wake-up of its own timer (or of the tick it shares), not in
    // another turn of the event loop.
    , m_pulse(kSymbolPulse, [this] { paintSoon(pulseRect().toAlignedRect(), true); })
    , m_markPulse(kMarkPulse, [this] { paintSoon(pulseRect().toAlignedRect(), true); })
    , m_appear(NotchTheme::bouncy, 1, [this] { update(); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_countdown.setInterval(15000);
    connect(&m_countdown, &QTimer::timeout, this, &CollapsedView::refresh);
    m_bars.setInterval(kBarsFrameMs);
    connect(&m_bars, &QTimer::timeout, this, [this] {
        m_phase += double(m_barsClock.restart()) / 1000.0;
        // Only the bars move: repaint their zone, not the whole shell.
        update(trailingZone().toAlignedRect().adjusted(-2, -2, 2, 2));
    });
    connect(&m_center, &LiveActivityCenter::currentChanged, this, &CollapsedView::refresh);
    connect(&m_center.timers(), &TimerActivityFeed::changed, this, [this] {
        // A running timer's tick is a beat of the glyph's breath: the step due then is drawn
        // with the new digits, in the same wake-up and one paint, with no event posted.
        m_batch = QRegion();
        m_batching = true;
        refresh();
        if (m_content && isTimer(m_content->kindKey))
            m_pulse.beat();
        m_batching = false;
        if (!m_batch.isEmpty())
            repaint(m_batch);
    });
    refresh();
}

void CollapsedView::refresh()
{
    const auto &current = m_center.current();
    const std::optional<CollapsedContent> before = std::move(m_content);
    // Only a meeting's countdown reads the time, as a difference: UTC needs no zone lookup.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_center.clock().epochMs(), QTimeZone::utc());
    m_content = current ? std::optional(CollapsedContent::describe(*current, now, m_center.timers())) : std::nullopt;
    const QString kind = m_content ? m_content->kindKey : QString();
    const bool newKind = kind != m_shownKind;
    if (newKind) {
        // A new kind of activity scales in and fades; value changes within a kind update in place.
        m_shownKind = kind;
        m_appear.snapTo(0);
        m_appear.setTarget(1);
    }
    const bool bars = m_content && m_content->trailing == CollapsedContent::Trailing::audioBars && m_content->playing;
    if (bars && !m_bars.isActive()) {
        m_barsClock.start();
        m_bars.start();
    } else if (!bars) {
        m_bars.stop();
    }
    const bool spinning = m_content && m_content->trailing == CollapsedContent::Trailing::spinner;
    if (spinning && !m_motion.isRunning())
        m_motion.start();
    else if (!spinning && m_motion.isRunning())
        m_motion.stop();
    const bool pulse = m_content && m_content->pulse;
    const bool mark = pulse && m_content->leading == CollapsedContent::Leading::agentMark;
    if (mark)
        m_markPulse.start();
    else
        m_markPulse.stop();
    if (pulse && !mark)
        m_pulse.start();
    else
        m_pulse.stop();
    const QByteArray thumb = m_content ? m_content->artwork : QByteArray();
    if (thumb != m_thumbBytes) {
        m_thumbBytes = thumb;
        m_thumb = thumb.isEmpty() ? QImage() : QImage::fromData(thumb);
    }
    const bool meeting = kind == QLatin1String("meeting");
    if (meeting && !m_countdown.isActive())
        m_countdown.start();
    else if (!meeting)
        m_countdown.stop();
    // A ticking timer changes only its digits and ring.
    if (!newKind && before && m_content && sameLeading(*before, *m_content) && !m_appear.isMoving())
        paintSoon(valueRect(), false);
    else
        update();
}

void CollapsedView::paintSoon(const QRect &area, bool now)
{
    if (m_batching)
        m_batch += area;
    else if (now)
        repaint(area);
    else
        update(area);
}

void CollapsedView::paintEvent(QPaintEvent *event)
{
    if (!m_content)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double appear = std::clamp(m_appear.value(), 0.0, 1.0);
    p.setOpacity(appear);
    const double scale = 0.96 + 0.04 * appear;
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    // A breathing glyph or a new second repaints one zone: lay out and draw only that one (the
    // digits' text layout is the dearest part of a frame).
    const QRectF dirty = p.transform().inverted().mapRect(QRectF(event->rect()));
    const QRectF leading = leadingZone();
    const QRectF trailing = trailingZone();
    if (dirty.intersects(leading.adjusted(-2, -2, 2, 2)))
        paintLeading(p, leading);
    if (dirty.intersects(trailing.adjusted(-2, -2, 2, 2)))
        paintTrailing(p, trailing);
}

QRectF CollapsedView::leadingZone() const
{
    const double notchWidth = m_state.notchSize().width();
    const double mid = (width() - notchWidth) / 2; // the side zones fill what the notch leaves
    const double side = std::min(kZone, mid);
    return {mid - side + m_inset, 0, side - m_inset, double(height())};
}

QRectF CollapsedView::pulseRect() const
{
    const QRectF zone = leadingZone();
    if (m_content && m_content->leading == CollapsedContent::Leading::labelledGlyph)
        return {zone.left() - 1, zone.center().y() - 8, 16, 16};
    return {zone.left() - 1, zone.center().y() - kGlyphBox / 2 - 1, kGlyphBox + 2, kGlyphBox + 2};
}

QRect CollapsedView::valueRect() const
{
    const QRectF zone = trailingZone();
    const double middle = zone.center().y();
    return QRectF(zone.left() - 2, middle - 13, zone.width() + 4, 26).toAlignedRect().intersected(rect());
}

QRectF CollapsedView::trailingZone() const
{
    const double notchWidth = m_state.notchSize().width();
    const double mid = (width() - notchWidth) / 2;
    const double side = std::min(kZone, mid);
    return {mid + notchWidth, 0, side - m_inset, double(height())};
}

void CollapsedView::paintLeading(QPainter &p, const QRectF &zone) const
{
    const CollapsedContent &c = *m_content;
    const double opacity = m_pulse.opacity();
    const QRectF box(zone.left(), zone.center().y() - kGlyphBox / 2, kGlyphBox, kGlyphBox);
    switch (c.leading) {
    case CollapsedContent::Leading::glyph:
        p.save();
        p.setOpacity(p.opacity() * opacity);
        paintGlyph(p, box, c.symbol, 15, color(c.symbolColor));
        p.restore();
        break;
    case CollapsedContent::Leading::artwork: {
        QPainterPath clip;
        clip.addRoundedRect(box, 5, 5);
        if (!m_thumb.isNull()) {
            p.save();
            p.setClipPath(clip, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(box, m_thumb);
            p.restore();
            break;
        }
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, NotchTheme::withOpacity(NotchTheme::label(), 0.25));
        g.setColorAt(1, NotchTheme::withOpacity(NotchTheme::label(), 0.08));
        p.fillPath(clip, g);
        Icons::paint(p, box, c.symbol, 11, NotchTheme::label());
        break;
    }
    case CollapsedContent::Leading::agentMark: {
        // The agent's mark: the bundled symbol in the brand colour, breathing while it needs the user.
        p.save();
        p.setOpacity(p.opacity() * m_markPulse.opacity());
        paintGlyph(p, box, QStringLiteral("sparkle"), 15, color(c.symbolColor));
        p.restore();
        break;
    }
    case CollapsedContent::Leading::labelledGlyph: {
        const QRectF glyphBox(zone.left(), zone.center().y() - 7, 14, 14);
        p.save();
        p.setOpacity(p.opacity() * opacity);
        paintGlyph(p, glyphBox, c.symbol, 13, color(c.symbolColor));
        p.restore();
        p.setFont(NotchTheme::font(c.kindKey == QLatin1String("download") ? 11 : 12, QFont::DemiBold));
        p.setPen(color(c.leadingTextColor));
        const QRectF textRect(glyphBox.right() + 6, zone.top(), zone.right() - glyphBox.right() - 6, zone.height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
            p.fontMetrics().elidedText(c.leadingText, Qt::ElideRight, static_cast<int>(textRect.width())));
        break;
    }
    }
}

void CollapsedView::paintTrailing(QPainter &p, const QRectF &zone) const
{
    const CollapsedContent &c = *m_content;
    p.setFont(valueFont());
    switch (c.trailing) {
    case CollapsedContent::Trailing::none:
        break;
    case CollapsedContent::Trailing::text:
        p.setPen(color(c.textColor));
        p.drawText(zone, Qt::AlignRight | Qt::AlignVCenter,
            p.fontMetrics().elidedText(c.text, Qt::ElideRight, static_cast<int>(zone.width())));
        break;
    case CollapsedContent::Trailing::digits: {
        QRectF textZone = zone;
        if (c.ring) {
            const QRectF ring(zone.right() - 12, zone.center().y() - 6, 12, 12);
            paintRing(p, ring, *c.ring, color(c.ringTint));
            textZone.setRight(ring.left() - 5);
        }
        p.setPen(color(c.textColor));
        if (!m_digits)
            m_digits.emplace(valueFont());
        if (!m_digits->drawRightAligned(p, textZone, c.text))
            p.drawText(textZone, Qt::AlignRight | Qt::AlignVCenter, c.text);
        break;
    }
    case CollapsedContent::Trailing::spinner: {
        const QRectF r(zone.right() - 12, zone.center().y() - 6, 12, 12);
        p.save();
        p.setPen(QPen(color(c.ringTint), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(r.adjusted(1, 1, -1, -1), static_cast<int>(-m_phase * 360 * 16) % (360 * 16), 270 * 16);
        p.restore();
        break;
    }
    case CollapsedContent::Trailing::audioBars: {
        static constexpr double speeds[] = {7.0, 9.5, 8.2, 11.0};
        static constexpr double phases[] = {0.0, 1.3, 2.1, 0.7};
        AudioBarsPainter bars {.heights = {}, .tint = NotchTheme::label()};
        for (int i = 0; i < 4; ++i)
            bars.heights.push_back(GaugeMath::audioBarHeight(bars.st, m_phase, speeds[i], phases[i], c.playing));
        const QSizeF size = bars.size();
        bars.paint(
            p, QRectF(zone.right() - size.width(), zone.center().y() - size.height() / 2, size.width(), size.height()));
        break;
    }
    case CollapsedContent::Trailing::tokens: {
        const QFontMetricsF fm(p.font());
        const double top = zone.center().y() - (fm.height() + 3 + 3) / 2;
        p.setPen(color(c.textColor));
        p.drawText(QRectF(zone.left(), top, zone.width(), fm.height()), Qt::AlignRight | Qt::AlignVCenter, c.text);
        ThinBarPainter {.progress = c.bar.value_or(0), .color = NotchTheme::purple(), .height = 3}.paint(
            p, QRectF(zone.right() - 44, top + fm.height() + 3, 44, 3));
        break;
    }
    }
}

void CollapsedView::paintRing(QPainter &p, const QRectF &ring, double progress, const QColor &tint) const
{
    progress = std::round(std::clamp(progress, 0.0, 1.0) * kRingSteps) / kRingSteps;
    const ProgressRingPainter painter {.progress = progress, .lineWidth = 2.2, .tint = tint, .glow = false};
    const QTransform world = p.worldTransform();
    // While the view scales or fades in, draw it directly: the image holds one placement only.
    if (world.type() > QTransform::TxTranslate || p.opacity() < 1.0) {
        painter.paint(p, ring);
        return;
    }
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QRectF device = world.mapRect(ring);
    if (m_ring.image.isNull() || m_ring.progress != progress || m_ring.tint != tint.rgba()
        || m_ring.deviceRect != device || m_ring.ratio != ratio) {
        // Room for the stroke centred on the ring's edge and its antialiasing; the ring keeps
        // its fraction of a pixel inside the image.
        const QRect pixels = device.adjusted(-3, -3, 3, 3).toAlignedRect();
        QImage image(pixels.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        // In bands of a few rows: the raster engine hands a fill of more than about a hundred
        // spans to its thread pool, waking two threads for a ring this small.
        constexpr int kBandRows = 4;
        for (int top = 0; top < pixels.height(); top += kBandRows) {
            ip.setClipRect(QRect(0, top, pixels.width(), kBandRows));
            ip.save();
            ip.translate(-pixels.topLeft());
            ip.setWorldTransform(world, true);
            painter.paint(ip, ring);
            ip.restore();
        }
        ip.end();
        m_ring = {progress, tint.rgba(), device, ratio, std::move(image)};
    }
    const QRect pixels = device.adjusted(-3, -3, 3, 3).toAlignedRect();
    p.save();
    p.resetTransform();
    p.drawImage(pixels.topLeft(), m_ring.image);
    p.restore();
}

void CollapsedView::paintGlyph(
    QPainter &p, const QRectF &box, const QString &symbol, double side, const QColor &color) const
{
    const double ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    GlyphImage &g = m_glyph;
    if (g.symbol != symbol || g.side != side || g.color != color.rgba() || g.ratio != ratio)
        g = {symbol, side, color.rgba(), ratio, Icons::pixmap(symbol, side, color, ratio)};
    if (g.pixmap.isNull())
        return;
    const QSizeF logical(g.pixmap.width() / ratio, g.pixmap.height() / ratio);
    const QPointF topLeft(box.center().x() - logical.width() / 2, box.center().y() - logical.height() / 2);
    p.drawPixmap(QRectF(topLeft, logical), g.pixmap, QRectF(g.pixmap.rect()));
}
