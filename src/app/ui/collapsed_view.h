#pragma once

#include "app/collapsed_content.h"
#include "components/animation.h"
#include "components/pulse.h"
#include "components/timer_digits.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <optional>

class LiveActivityCenter;
class NotchState;

// Fills the widened collapsed shell: the kind of the live activity left of the notch, its value
// right of it, nothing over the notch itself. Paints nothing without an activity and runs no
// timer then; a pulse, the audio bars or a meeting countdown tick only while they show, the
// bars only while the track plays. Each repaints only its own zone: a breathing glyph its box
// when its opacity steps, a ticking value the trailing zone.
class CollapsedView final : public QWidget
{
    Q_OBJECT
public:
    // Frame interval of the playing audio bars (about 24 frames a second).
    static constexpr int kBarsFrameMs = 42;

    CollapsedView(NotchState &state, LiveActivityCenter &center, double inset, QWidget *parent = nullptr);

    [[nodiscard]] const std::optional<CollapsedContent> &content() const { return m_content; }
    [[nodiscard]] bool barsRunning() const { return m_bars.isActive(); }
    [[nodiscard]] bool pulsing() const { return m_pulse.isRunning() || m_markPulse.isRunning(); }
    // Where the pulsing glyph is drawn: the only part repainted while it breathes.
    [[nodiscard]] QRectF pulseRect() const;
    [[nodiscard]] QRectF leadingZone() const;
    [[nodiscard]] QRectF trailingZone() const;
    // What a new value repaints: the trailing zone's middle band, where the digits, the ring
    // and the token bar lie.
    [[nodiscard]] QRect valueRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    // Repaints an area now (or in the next turn of the event loop); inside a timer's tick the
    // areas gather into one repaint at its end.
    void paintSoon(const QRect &area, bool now);
    void paintLeading(QPainter &p, const QRectF &zone) const;
    void paintTrailing(QPainter &p, const QRectF &zone) const;
    void paintRing(QPainter &p, const QRectF &ring, double progress, const QColor &tint) const;
    void paintGlyph(QPainter &p, const QRectF &box, const QString &symbol, double side, const QColor &color) const;

    NotchState &m_state;
    LiveActivityCenter &m_center;
    const double m_inset;
    std::optional<CollapsedContent> m_content;
    QString m_shownKind;
    // The download spinner turns with the frame ticker; glyphs breathe in a few steps of their own.
    Anim::FrameCallback m_motion;
    double m_phase = 0;
    Anim::Pulse m_pulse;
    Anim::Pulse m_markPulse;
    Anim::SpringValue m_appear;
    // Shaped at the first timer drawn: the collapsed notch's first frame has no text, and the
    // font set-up would hold that frame back.
    mutable std::optional<TimerDigits> m_digits;
    QRegion m_batch;
    bool m_batching = false;
    QTimer m_countdown;
    // The audio bars step at a capped rate of their own, not at every display frame.
    QTimer m_bars;
    QElapsedTimer m_barsClock;
    QByteArray m_thumbBytes;
    QImage m_thumb;
    // The timer's ring, drawn once per step and placement: stroking it anew every second costs
    // more than the digits (the raster engine fans a stroke out to its thread pool).
    struct RingImage
    {
        double progress = -1;
        QRgb tint = 0;
        QRectF deviceRect;
        double ratio = 0;
        QImage image;
    };
    mutable RingImage m_ring;
    // The leading symbol, looked up once per symbol, size and colour rather than at each step
    // of its breath.
    struct GlyphImage
    {
        QString symbol;
        double side = 0;
        QRgb color = 0;
        double ratio = 0;
        QPixmap pixmap;
    };
    mutable GlyphImage m_glyph;
};
