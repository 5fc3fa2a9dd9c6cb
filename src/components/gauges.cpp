#include "components/gauges.h"

#include "platform/clock/reference_date.h"

#include <QDateTime>
#include <QGridLayout>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDefaultRingSide = 40;
constexpr double kDefaultBarWidth = 120;

double clampUnit(double progress)
{
    return std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
}

// Whether moving the drawn value to target changes what is seen: half a pixel along the
// gauge's extent. A sampled figure (a countdown, a CPU share) mostly moves by less, and
// animating every such step would keep the gauge repainting at frame rate; the drawn value
// then stays until the figure has moved far enough to show.
bool shows(const Anim::SpringValue &value, double target, const QWidget &w, double extent)
{
    // While moving, against where it is heading: a countdown's next tick must not restart it.
    const double from = value.isMoving() ? value.target() : value.value();
    return Anim::disabled() || !w.isVisible() || extent <= 0 || std::abs(target - from) * extent >= 0.5;
}

void centre(QWidget *host, QWidget *child)
{
    if (!child)
        return;
    auto *grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(child, 0, 0, Qt::AlignCenter);
}

int ceilInt(double v)
{
    return int(std::ceil(v));
}

} // namespace

// --- ProgressRing

ProgressRing::ProgressRing(double progress, double lineWidth, QColor tint, bool glow, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::progressRing())
    , m_progress(progress)
    , m_lineWidth(lineWidth)
    , m_tint(std::move(tint))
    , m_glow(glow)
    , m_value(m_st.spring, GaugeMath::ringProgress(progress, m_st.minProgress), [this] { update(); })
{ }

void ProgressRing::setProgress(double progress)
{
    m_progress = progress;
    const double target = GaugeMath::ringProgress(progress, m_st.minProgress);
    if (shows(m_value, target, *this, std::numbers::pi * ringFrame().width()))
        m_value.setTarget(target);
}

void ProgressRing::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

double ProgressRing::drawnProgress() const
{
    // An underdamped overshoot must not draw past a full ring or below the sliver.
    return GaugeMath::ringProgress(m_value.value(), m_st.minProgress);
}

double ProgressRing::margin() const
{
    return m_lineWidth / 2 + (m_glow ? m_st.glowRadius : 0);
}

QRectF ProgressRing::ringFrame() const
{
    const double m = margin();
    return QRectF(rect()).adjusted(m, m, -m, -m);
}

QSize ProgressRing::sizeHint() const
{
    const int side = ceilInt(kDefaultRingSide + 2 * margin());
    return {side, side};
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    ProgressRingPainter {drawnProgress(), m_lineWidth, m_tint, m_glow, m_st}.paint(p, ringFrame());
}

// --- TickGauge

// Every tick once lit and once unlit, each in its own cell of a strip, rendered at the widget's
// exact subpixel position so that copying a cell back draws the same pixels as painting it.
struct TickGauge::Sprites
{
    QSize size;
    double ratio = 0;
    QColor color;
    std::vector<QRect> cells; // each tick's cell in the widget, in device pixels
    std::vector<int> stripX; // where that cell starts in the strips
    QImage lit;
    QImage unlit;
};

TickGauge::TickGauge(Options options, QWidget *center, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_center(center)
    , m_value(KitStyle::tickGauge().spring, clampUnit(m_options.progress), [this] { onValue(); })
    , m_shownLit(GaugeMath::litTicks(m_value.value(), m_options.ticks))
{
    centre(this, center);
}

TickGauge::~TickGauge() = default;

TickGaugePainter TickGauge::painter() const
{
    return {m_value.value(), m_options.color, m_options.ticks, m_options.tickLength, m_options.tickWidth};
}

void TickGauge::setProgress(double progress)
{
    m_options.progress = progress;
    const double target = clampUnit(progress);
    // Against where the value is heading: a sample lighting the same ticks changes nothing seen.
    const double from = m_value.isMoving() ? m_value.target() : m_value.value();
    if (Anim::disabled() || !isVisible()
        || GaugeMath::litTicks(target, m_options.ticks) != GaugeMath::litTicks(from, m_options.ticks))
        m_value.setTarget(target);
}

void TickGauge::setColor(const QColor &color)
{
    if (color == m_options.color)
        return;
    m_options.color = color;
    update();
}

int TickGauge::litTicks() const
{
    return GaugeMath::litTicks(m_value.value(), m_options.ticks);
}

void TickGauge::onValue()
{
    const int lit = litTicks();
    if (lit != m_shownLit) {
        const TickGaugePainter p = painter();
        QRegion turned;
        for (int i = std::min(lit, m_shownLit); i < std::max(lit, m_shownLit); ++i)
            turned += p.tickBounds(rect(), i).toAlignedRect();
        m_shownLit = lit;
        update(turned);
    }
    if (!m_value.isMoving())
        return;
    // A damped spring's energy only falls, so it never strays from its target by more than this
    // reach again (with a little room for the stepping). Once every value within it lights the
    // ticks shown now, nothing more will be seen to move: the value takes its target at once
    // instead of easing in unseen over more frames.
    const double omega = 2 * std::numbers::pi / std::max(KitStyle::tickGauge().spring.response, 1e-3);
    const double target = m_value.target();
    const double offset = m_value.value() - target;
    const double speed = m_value.velocity() / omega;
    const double reach = 1.05 * std::sqrt(offset * offset + speed * speed);
    const int ticks = m_options.ticks;
    if (GaugeMath::litTicks(target - reach, ticks) == lit && GaugeMath::litTicks(target + reach, ticks) == lit
        && GaugeMath::litTicks(target, ticks) == lit)
        m_value.snapTo(target);
}

QSize TickGauge::sizeHint() const
{
    return {ceilInt(kDefaultRingSide * 2), ceilInt(kDefaultRingSide * 2)};
}

const TickGauge::Sprites &TickGauge::sprites(double ratio)
{
    if (m_sprites && m_sprites->size == size() && m_sprites->ratio == ratio && m_sprites->color == m_options.color)
        return *m_sprites;
    auto s = std::make_unique<Sprites>();
    s->size = size();
    s->ratio = ratio;
    s->color = m_options.color;
    const TickGaugePainter p = painter();
    const int ticks = std::max(m_options.ticks, 0);
    int width = 0;
    int height = 1;
    for (int i = 0; i < ticks; ++i) {
        const QRectF b = p.tickBounds(rect(), i);
        const QRect cell = QRectF(b.topLeft() * ratio, b.bottomRight() * ratio).toAlignedRect();
        s->cells.push_back(cell);
        s->stripX.push_back(width);
        width += cell.width();
        height = std::max(height, cell.height());
    }
    for (QImage *strip : {&s->lit, &s->unlit}) {
        *strip = QImage(std::max(width, 1), height, QImage::Format_ARGB32_Premultiplied);
        strip->fill(Qt::transparent);
        QPainter sp(strip);
        for (int i = 0; i < ticks; ++i) {
            const QRect &cell = s->cells[size_t(i)];
            sp.resetTransform();
            sp.setClipRect(QRect(s->stripX[size_t(i)], 0, cell.width(), cell.height()));
            // Whole device pixels of shift keep the tick's subpixel position.
            sp.translate(s->stripX[size_t(i)] - cell.x(), -cell.y());
            sp.scale(ratio, ratio);
            p.paintTick(sp, rect(), i, strip == &s->lit);
        }
    }
    m_sprites = std::move(s);
    return *m_sprites;
}

void TickGauge::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // The strips hold whole device pixels: they fit a plain scale by the pixel ratio and a
    // whole-pixel offset, which is how a window paints; anything else (a scaled or shifted
    // rendering) draws the ticks directly.
    const QTransform device = p.deviceTransform();
    const double ratio = device.m11();
    const bool aligned = device.type() <= QTransform::TxScale && ratio > 0 && device.m22() == ratio
        && device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
    if (!aligned) {
        painter().paint(p, rect());
        return;
    }
    const Sprites &s = sprites(ratio);
    const int lit = litTicks();
    const QRectF dirty = event->rect();
    for (size_t i = 0; i < s.cells.size(); ++i) {
        const QRect &cell = s.cells[i];
        const QRectF target(QPointF(cell.topLeft()) / ratio, QSizeF(cell.size()) / ratio);
        if (!target.intersects(dirty))
            continue;
        p.drawImage(target, int(i) < lit ? s.lit : s.unlit, QRectF(s.stripX[i], 0, cell.width(), cell.height()));
    }
}

// --- DialRing

DialRing::DialRing(double progress, QColor color, double lineWidth, int ticks, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::dialRing())
    , m_progress(progress)
    , m_color(std::move(color))
    , m_lineWidth(lineWidth)
    , m_ticks(ticks)
    , m_value(m_st.spring, GaugeMath::dialProgress(progress, m_st.minProgress), [this] { update(); })
{ }

void DialRing::setProgress(double progress)
{
    m_progress = progress;
    m_value.setTarget(GaugeMath::dialProgress(progress, m_st.minProgress));
}

void DialRing::setColor(const QColor &color)
{
    m_color = color;
    update();
}

double DialRing::drawnProgress() const
{
    return GaugeMath::dialProgress(m_value.value(), m_st.minProgress);
}

QSize DialRing::sizeHint() const
{
    return {ceilInt(kDefaultRingSide * 4), ceilInt(kDefaultRingSide * 4)};
}

void DialRing::paintEvent(QPaintEvent *)
{
    const DialRingPainter painter {drawnProgress(), m_color, m_lineWidth, m_ticks, m_st};
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_face.size() != pixels || m_face.devicePixelRatio() != ratio) {
        m_face = QPixmap(pixels);
        m_face.setDevicePixelRatio(ratio);
        m_face.fill(Qt::transparent);
        QPainter face(&m_face);
        painter.paintFace(face, rect());
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_face);
    painter.paintValue(p, rect());
}

// --- DonutChart

DonutChart::DonutChart(
    std::vector<DonutSegment> segments, double lineWidth, double gap, QWidget *center, QWidget *parent)
    : QWidget(parent)
    , m_painter {std::move(segments), lineWidth, gap}
{
    centre(this, center);
}

void DonutChart::setSegments(std::vector<DonutSegment> segments)
{
    m_painter.segments = std::move(segments);
    update();
}

QSize DonutChart::sizeHint() const
{
    return {ceilInt(kDefaultRingSide * 2), ceilInt(kDefaultRingSide * 2)};
}

void DonutChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_painter.paint(p, rect());
}

// --- SegmentedBar

SegmentedBar::SegmentedBar(std::vector<DonutSegment> segments, double height, QWidget *parent)
    : QWidget(parent)
    , m_painter {std::move(segments), height}
{
    setFixedHeight(ceilInt(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedBar::setSegments(std::vector<DonutSegment> segments)
{
    m_painter.segments = std::move(segments);
    update();
}

QSize SegmentedBar::sizeHint() const
{
    return {ceilInt(kDefaultBarWidth), ceilInt(m_painter.height)};
}

void SegmentedBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    m_painter.paint(p, rect());
}

// --- ThinBar

ThinBar::ThinBar(double progress, QColor color, double height, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::thinBar())
    , m_painter {progress, std::move(color), height}
    , m_value(m_st.spring, clampUnit(progress), [this] { update(); })
{
    setFixedHeight(ceilInt(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ThinBar::setProgress(double progress)
{
    m_painter.progress = progress;
    const double target = clampUnit(progress);
    if (shows(m_value, target, *this, width()))
        m_value.setTarget(target);
}

void ThinBar::setColor(const QColor &color)
{
    if (color == m_painter.color)
        return;
    m_painter.color = color;
    update();
}

QSize ThinBar::sizeHint() const
{
    return {ceilInt(kDefaultBarWidth), ceilInt(m_painter.height)};
}

void ThinBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    ThinBarPainter painter = m_painter;
    painter.progress = m_value.value();
    painter.paint(p, rect());
}

// --- SessionBlocks

SessionBlocks::SessionBlocks(Options options, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::sessionBlocks())
    , m_options(std::move(options))
    , m_filled(m_st.spring, layoutNow().shown, [this] { update(); })
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(GaugeMath::sessionTooltip(m_options.completed));
}

void SessionBlocks::setCompleted(int completed)
{
    if (completed == m_options.completed)
        return;
    m_options.completed = completed;
    setToolTip(GaugeMath::sessionTooltip(completed));
    m_filled.setTarget(layoutNow().shown);
    updateGeometry();
    update();
}

GaugeMath::SessionLayout SessionBlocks::layoutNow() const
{
    return GaugeMath::sessionLayout(m_options.completed, m_options.maxBlocks, m_st.groupSize);
}

SessionBlocksPainter SessionBlocks::painter() const
{
    SessionBlocksPainter painter {
        m_options.completed, m_options.maxBlocks, m_options.color, m_options.height, m_options.width, {}, m_st};
    const int slotCount = layoutNow().slotCount;
    painter.fill.resize(size_t(slotCount));
    for (int i = 0; i < slotCount; ++i)
        painter.fill[size_t(i)] = std::clamp(m_filled.value() - i, 0.0, 1.0);
    return painter;
}

QSize SessionBlocks::sizeHint() const
{
    const QSizeF s = painter().size();
    return {ceilInt(s.width()), ceilInt(s.height())};
}

void SessionBlocks::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const SessionBlocksPainter pr = painter();
    const QSizeF s = pr.size();
    pr.paint(p, QPointF(0, (height() - s.height()) / 2));
}

// --- AudioBars

AudioBars::AudioBars(bool playing, QColor tint, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::audioBars())
    , m_playing(playing)
    , m_tint(std::move(tint))
    , m_speeds {7.0, 9.5, 8.2, 11.0}
    , m_phases {0.0, 1.3, 2.1, 0.7}
    , m_frames([this](double seconds) { return onFrame(seconds); })
{
    for (int i = 0; i < m_st.barCount; ++i)
        m_bars.push_back(
            std::make_unique<Anim::LinearValue>(m_st.transitionSeconds, m_st.stillHeight, [this] { update(); }));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

AudioBars::~AudioBars() = default;

void AudioBars::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    updateRunning();
}

void AudioBars::setTint(const QColor &tint)
{
    m_tint = tint;
    update();
}

bool AudioBars::isAnimating() const
{
    if (m_frames.isRunning())
        return true;
    for (const auto &bar : m_bars)
        if (bar->isMoving())
            return true;
    return false;
}

std::vector<double> AudioBars::barHeights() const
{
    std::vector<double> heights;
    for (const auto &bar : m_bars)
        heights.push_back(std::max(bar->value(), m_st.minBarHeight));
    return heights;
}

QSize AudioBars::sizeHint() const
{
    const QSizeF s = AudioBarsPainter {{}, m_tint, m_st}.size();
    return {ceilInt(s.width()), ceilInt(s.height())};
}

void AudioBars::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateRunning();
}

void AudioBars::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateRunning();
}

void AudioBars::updateRunning()
{
    if (m_playing && isVisible()) {
        m_sinceFrame = m_st.frameSeconds; // the first frame retargets at once
        m_frames.start();
    } else {
        m_frames.stop();
        retarget(); // settle on the still bars, then stop
    }
}

bool AudioBars::onFrame(double seconds)
{
    m_sinceFrame += seconds;
    if (m_sinceFrame >= m_st.frameSeconds) {
        m_sinceFrame = 0;
        retarget();
    }
    return m_playing && isVisible();
}

void AudioBars::retarget()
{
    // The bars' phases count from the reference date. Only where the waves stand: the time of day
    // decides nothing else here.
    const double t = ReferenceDate::secondsSince(QDateTime::currentDateTimeUtc());
    for (size_t i = 0; i < m_bars.size(); ++i)
        m_bars[i]->setTarget(GaugeMath::audioBarHeight(
            m_st, t, m_speeds[i % m_speeds.size()], m_phases[i % m_phases.size()], m_playing && isVisible()));
}

void AudioBars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    AudioBarsPainter {barHeights(), m_tint, m_st}.paint(p, rect());
}
