#pragma once

#include "components/animation.h"
#include "components/buttons.h"
#include "components/interactive_widget.h"

#include <QImage>
#include <QWidget>

// The cover square: the image filling a rounded square (cropped, never letterboxed), or a soft
// gradient with a note while there is none.
class ArtworkSquare final : public QWidget
{
    Q_OBJECT
public:
    explicit ArtworkSquare(double side, QWidget *parent = nullptr);
    void setImage(const QImage &image);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_side;
    QImage m_image;
    Anim::SpringValue m_fade;
};

// The big round play/pause button: a black glyph on a white circle.
class PlayPauseButton final : public InteractiveWidget
{
    Q_OBJECT
public:
    explicit PlayPauseButton(std::function<void()> action, QWidget *parent = nullptr);
    void setPlaying(bool playing);
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QSize sizeHint() const override { return {56, 56}; }

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_playing = false;
    PressFeedback m_press;
};

// The progress bar one drags to scrub. While a drag is on, the fill follows the pointer and
// position updates from the player are kept aside; the release asks for a seek only when the
// drag really scrubbed (a click on a track without length never rewinds it).
class ScrubBar final : public QWidget
{
    Q_OBJECT
public:
    explicit ScrubBar(QWidget *parent = nullptr);

    void setTrack(double duration, double position);
    [[nodiscard]] bool isScrubbing() const { return m_scrubbing; }
    // The position shown: the pointer's while scrubbing, else the track's.
    [[nodiscard]] double shownPosition() const { return m_scrubbing ? m_scrubPosition : m_position; }
    [[nodiscard]] double fraction() const;
    // Width of the drawn fill (at least the 4-point stub).
    [[nodiscard]] double fillWidth() const;
    [[nodiscard]] double barHeight() const { return m_height.value(); }
    [[nodiscard]] QSize sizeHint() const override { return {320, 16}; }

signals:
    void seekRequested(double seconds);
    void shownPositionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dragTo(double x);

    double m_duration = 0;
    double m_position = 0;
    bool m_scrubbing = false;
    bool m_dragging = false;
    double m_scrubPosition = 0;
    Anim::SpringValue m_height;
};
