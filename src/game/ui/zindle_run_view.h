#pragma once

#include "components/animation.h"
#include "game/zindle_run.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <optional>

class ChipButton;
class Clock;
class NotchState;
class PanelHeaderBinding;

// The game tool: paints the runner game once a frame while a run plays (frames come from the
// app's animation ticker, stopped in every other phase), turns Space, Up and clicks into game
// actions, shows a card whenever no run is in play and puts the best score and a score chip in
// the panel header. Hiding the view pauses a run.
class ZindleRunView final : public QWidget
{
    Q_OBJECT
public:
    struct Card
    {
        QString title;
        QString subtitle;
        bool operator==(const Card &) const = default;
    };

    ZindleRunView(ZindleRun &game, Clock &clock, NotchState *state, QWidget *parent = nullptr);
    ~ZindleRunView() override;

    // The card for the current phase; nothing while a run plays.
    [[nodiscard]] std::optional<Card> overlay() const;
    [[nodiscard]] static std::optional<Card> cardFor(const ZindleRun::Phase &phase, int score, int best);
    [[nodiscard]] static QString headerSubtitle(int best);
    // Where the card is painted, in view coordinates (empty while playing).
    [[nodiscard]] QRectF cardRect() const;

    // Space, Up and a click: start, jump or resume, by phase.
    void press();
    // One frame of the scene (ground, cactuses, runner) in a canvas of `size`.
    void draw(QPainter &p, const QSizeF &size) const;

    [[nodiscard]] bool isTicking() const { return m_frames.isRunning(); }
    // The window whose keys the game takes while shown, or null.
    [[nodiscard]] QWindow *keyWindow() const { return m_keyWindow; }
    [[nodiscard]] ChipButton *scoreChip() const { return m_scoreChip; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startKeys();
    void stopKeys();
    void syncFrames();
    bool frame();
    void paintCard(QPainter &p, const Card &card) const;
    // What the moving parts of the scene cover now; a frame repaints this and what it covered before.
    [[nodiscard]] QRegion movingParts() const;
    void sceneMoved();

    ZindleRun &m_game;
    Clock &m_clock;
    Anim::FrameCallback m_frames;
    QPointer<QWindow> m_keyWindow;
    QWidget *m_headerActions = nullptr;
    ChipButton *m_scoreChip = nullptr;
    PanelHeaderBinding *m_header = nullptr;
    QRegion m_painted; // the moving parts as last painted
};
