#include "media/ui/music_widgets.h"

#include "components/icons.h"
#include "components/notch_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// --- ArtworkSquare

ArtworkSquare::ArtworkSquare(double side, QWidget *parent)
    : QWidget(parent)
    , m_side(side)
    , m_fade(NotchTheme::content, 0, [this] { update(); })
{
    setFixedSize(sizeHint());
}

QSize ArtworkSquare::sizeHint() const
{
    const int s = int(std::lround(m_side));
    return {s, s};
}

void ArtworkSquare::setImage(const QImage &image)
{
    if (image.cacheKey() == m_image.cacheKey())
        return;
    m_image = image;
    if (m_image.isNull())
        m_fade.snapTo(0);
    else
        m_fade.setTarget(1);
    update();
}

void ArtworkSquare::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = rect();
    QPainterPath clip;
    clip.addRoundedRect(r, 16, 16);
    p.setClipPath(clip);

    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, NotchTheme::withOpacity(Qt::white, 0.16));
    g.setColorAt(1, NotchTheme::withOpacity(Qt::white, 0.05));
    p.fillRect(r, g);
    const double fade = m_image.isNull() ? 0 : std::clamp(m_fade.value(), 0.0, 1.0);
    if (fade < 1)
        Icons::paint(p, r, QStringLiteral("music.note"), 34, NotchTheme::secondaryLabel());
    if (!m_image.isNull()) {
        // Aspect fill: the shorter side fits, the longer one is cropped around the centre.
        const QSizeF img = m_image.size();
        const double scale = std::max(r.width() / img.width(), r.height() / img.height());
        const QSizeF drawn = img * scale;
        p.setOpacity(fade);
        p.drawImage(QRectF(r.center().x() - drawn.width() / 2, r.center().y() - drawn.height() / 2, drawn.width(),
                        drawn.height()),
            m_image);
    }
}

// --- PlayPauseButton

PlayPauseButton::PlayPauseButton(std::function<void()> action, QWidget *parent)
    : InteractiveWidget(parent)
    , m_press(this)
{
    setAction(std::move(action));
    setFixedSize(56, 56);
    setToolTip(QStringLiteral("Play"));
}

QString PlayPauseButton::symbol() const
{
    return m_playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

void PlayPauseButton::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    update();
}

void PlayPauseButton::onStateChanged(State)
{
    m_press.setPressed(isDown());
}

void PlayPauseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    m_press.apply(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(r);
    Icons::paint(p, r, symbol(), 20, Qt::black);
}

// --- ScrubBar

ScrubBar::ScrubBar(QWidget *parent)
    : QWidget(parent)
    , m_height(NotchTheme::snappy, 5, [this] { update(); })
{
    setFixedHeight(16);
    setMinimumWidth(40);
    setCursor(Qt::PointingHandCursor);
}

void ScrubBar::setTrack(double duration, double position)
{
    if (duration == m_duration && position == m_position)
        return;
    m_duration = duration;
    m_position = position;
    if (!m_scrubbing) {
        update();
        emit shownPositionChanged();
    }
}

double ScrubBar::fraction() const
{
    if (!(m_duration > 0))
        return 0;
    const double f = shownPosition() / m_duration;
    return std::isnan(f) ? 0 : std::clamp(f, 0.0, 1.0);
}

double ScrubBar::fillWidth() const
{
    return std::max(4.0, fraction() * width());
}

void ScrubBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double h = m_height.value();
    const double top = (height() - h) / 2;
    p.setBrush(NotchTheme::withOpacity(Qt::white, 0.14));
    p.drawRoundedRect(QRectF(0, top, width(), h), h / 2, h / 2);
    p.setBrush(m_scrubbing ? QColor(Qt::white) : NotchTheme::withOpacity(Qt::white, 0.85));
    p.drawRoundedRect(QRectF(0, top, fillWidth(), h), h / 2, h / 2);
}

void ScrubBar::dragTo(double x)
{
    if (!(m_duration > 0))
        return;
    if (!m_scrubbing) {
        m_scrubbing = true;
        m_height.setTarget(7);
    }
    const double w = width();
    const double share = std::clamp(w >= 1 ? x / w : x, 0.0, 1.0);
    m_scrubPosition = share * m_duration;
    update();
    emit shownPositionChanged();
}

void ScrubBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    dragTo(event->position().x());
}

void ScrubBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        dragTo(event->position().x());
}

void ScrubBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (!m_scrubbing)
        return;
    // Publish the pointer's place first: the controller moves the track there at once.
    const double target = m_scrubPosition;
    m_position = target;
    m_scrubbing = false;
    m_height.setTarget(5);
    emit seekRequested(target);
    update();
    emit shownPositionChanged();
}
