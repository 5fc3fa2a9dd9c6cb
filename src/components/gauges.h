#pragma once

#include "components/animation.h"
#include "components/gauge_painters.h"

#include <QPixmap>
#include <QWidget>

#include <memory>
#include <vector>

// Circular progress ring; the stroke is centred on the ring's frame, which sits inside the
// widget's margins (half the line width, plus the glow when on).
class ProgressRing final : public QWidget
{
    Q_OBJECT
public:
    ProgressRing(double progress, double lineWidth, QColor tint, bool glow, QWidget *parent = nullptr);

    void setProgress(double progress);
    void setTint(const QColor &tint);
    [[nodiscard]] double progress() const { return m_progress; }
    // The progress drawn now (clamped and animated).
    [[nodiscard]] double drawnProgress() const;
    [[nodiscard]] QRectF ringFrame() const;
    [[nodiscard]] double margin() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::ProgressRing &m_st;
    double m_progress;
    double m_lineWidth;
    QColor m_tint;
    bool m_glow;
    Anim::SpringValue m_value;
};

// Ring of ticks lit up to a progress, around a centre widget. What shows is only the number of
// lit ticks: a new value that lights as many as before is not animated, an animation frame that
// lights none more or fewer paints nothing, one that does repaints only the ticks it turns,
// never the centre, and the animation ends as soon as the spring can no longer light another
// tick. The ticks are drawn from small images made once per size, scale and colour.
class TickGauge final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        double progress = 0;
        QColor color;
        int ticks = 40;
        double tickLength = 6;
        double tickWidth = 2;
    };
    TickGauge(Options options, QWidget *center = nullptr, QWidget *parent = nullptr);
    ~TickGauge() override;

    void setProgress(double progress);
    void setColor(const QColor &color);
    [[nodiscard]] int litTicks() const;
    [[nodiscard]] bool isAnimating() const { return m_value.isMoving(); }
    [[nodiscard]] QWidget *center() const { return m_center; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Sprites;
    [[nodiscard]] TickGaugePainter painter() const;
    void onValue();
    const Sprites &sprites(double ratio);

    Options m_options;
    QWidget *m_center;
    Anim::SpringValue m_value;
    int m_shownLit;
    std::unique_ptr<Sprites> m_sprites;
};

// Dial ring with tick marks, a track, the arc and a knob at the arc's end.
class DialRing final : public QWidget
{
    Q_OBJECT
public:
    DialRing(double progress, QColor color, double lineWidth, int ticks, QWidget *parent = nullptr);

    void setProgress(double progress);
    void setColor(const QColor &color);
    [[nodiscard]] double drawnProgress() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::DialRing &m_st;
    QPixmap m_face; // ticks and track for the current size
    double m_progress;
    QColor m_color;
    double m_lineWidth;
    int m_ticks;
    Anim::SpringValue m_value;
};

// Donut of segments with gaps, around a centre widget.
class DonutChart final : public QWidget
{
    Q_OBJECT
public:
    DonutChart(std::vector<DonutSegment> segments, double lineWidth, double gap, QWidget *center = nullptr,
        QWidget *parent = nullptr);

    void setSegments(std::vector<DonutSegment> segments);
    [[nodiscard]] const std::vector<DonutSegment> &segments() const { return m_painter.segments; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DonutChartPainter m_painter;
};

// Stacked horizontal bar of segments.
class SegmentedBar final : public QWidget
{
    Q_OBJECT
public:
    SegmentedBar(std::vector<DonutSegment> segments, double height, QWidget *parent = nullptr);

    void setSegments(std::vector<DonutSegment> segments);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SegmentedBarPainter m_painter;
};

// Thin capsule progress bar; at 0 it still shows a dot as wide as it is tall.
class ThinBar final : public QWidget
{
    Q_OBJECT
public:
    ThinBar(double progress, QColor color, double height, QWidget *parent = nullptr);

    void setProgress(double progress);
    void setColor(const QColor &color);
    [[nodiscard]] double drawnProgress() const { return m_value.value(); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::ThinBar &m_st;
    ThinBarPainter m_painter;
    Anim::SpringValue m_value;
};

// Row of Pomodoro blocks in groups of four, the finished ones filled, "+N" beyond the last.
class SessionBlocks final : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        int completed = 0;
        int maxBlocks = 8;
        QColor color;
        double height = 6;
        double width = 14;
    };
    explicit SessionBlocks(Options options, QWidget *parent = nullptr);

    void setCompleted(int completed);
    [[nodiscard]] GaugeMath::SessionLayout layoutNow() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] SessionBlocksPainter painter() const;
    const KitStyle::SessionBlocks &m_st;
    Options m_options;
    Anim::SpringValue m_filled;
};

// Equaliser bars that move while playing, redrawing at most 30 times a second and only while
// shown; still bars cost nothing.
class AudioBars final : public QWidget
{
    Q_OBJECT
public:
    AudioBars(bool playing, QColor tint, QWidget *parent = nullptr);
    ~AudioBars() override;

    void setPlaying(bool playing);
    void setTint(const QColor &tint);
    [[nodiscard]] bool isPlaying() const { return m_playing; }
    [[nodiscard]] bool isAnimating() const;
    [[nodiscard]] std::vector<double> barHeights() const;
    [[nodiscard]] const std::vector<double> &speeds() const { return m_speeds; }
    [[nodiscard]] const std::vector<double> &phases() const { return m_phases; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRunning();
    bool onFrame(double seconds);
    void retarget();

    const KitStyle::AudioBars &m_st;
    bool m_playing;
    QColor m_tint;
    std::vector<double> m_speeds;
    std::vector<double> m_phases;
    std::vector<std::unique_ptr<Anim::LinearValue>> m_bars;
    Anim::FrameCallback m_frames;
    double m_sinceFrame = 0;
};
