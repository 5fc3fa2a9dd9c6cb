/*
 * Draws the model's state and feeds it time and input. Presses go through press() to the model,
 * whose signals come back to restart or stop the frames, move the scene, relabel the chip or
 * change the header. Each frame ticks the model, which announces the new scene, and sceneMoved()
 * then asks for a repaint of the parts that changed. The card is worked out from the phase at
 * paint time and is not stored. Keys are taken from the window between show and hide, and both
 * hiding and destruction pause a run.
 */
#include "game/ui/zindle_run_view.h"

#include "components/buttons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "core/notch_state.h"
#include "game/zindle_run.h"
#include "platform/clock/clock.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace {

constexpr double kGroundInset = 34; // the ground line sits this far above the bottom
constexpr double kCardPadX = 22;
constexpr double kCardPadY = 14;
constexpr double kCardSpacing = 6;
constexpr double kCardRadius = 16;

const QColor &groundLine()
{
    // The added 0.5 rounds to the nearest step, as the cast alone cuts off: 0.28 * 255 is 71.4,
    // which gives 71.
    static const QColor c(255, 255, 255, int(0.28 * 255 + 0.5));
    return c;
}
const QColor &groundDash()
{
    static const QColor c(255, 255, 255, int(0.14 * 255 + 0.5));
    return c;
}
const QColor &cactusGreen()
{
    static const QColor c = QColor::fromRgbF(0.22f, 0.72f, 0.36f);
    return c;
}
const QColor &cactusRib()
{
    static const QColor c = QColor::fromRgbF(0.13f, 0.52f, 0.25f);
    return c;
}
const QColor &runnerWhite()
{
    static const QColor c = QColor::fromRgbF(0.94f, 0.94f, 0.94f);
    return c;
}
const QColor &runnerGrey()
{
    static const QColor c = QColor::fromRgbF(0.72f, 0.72f, 0.72f);
    return c;
}
const QColor &runnerOrange()
{
    static const QColor c = QColor::fromRgbF(0.95f, 0.62f, 0.20f);
    return c;
}

QFont cardTitleFont()
{
    return NotchTheme::font(22, QFont::Bold);
}

void stroke(QPainter &p, const QPainterPath &path, const QColor &color, double width, Qt::PenCapStyle cap = Qt::FlatCap)
{
    p.strokePath(path, QPen(color, width, Qt::SolidLine, cap));
}

// Heights count up from the ground while y grows downward, so each is subtracted from groundY.
// With h = 50 the left arm spans 39 down to 18 above the ground.
void paintCactus(QPainter &p, const ZindleRun::Cactus &c, double groundY)
{
    const double x = c.x;
    const double w = c.width;
    const double h = c.height;
    QPainterPath body;
    // The arms, their links and the trunk overlap; with the default odd-even rule the overlaps
    // would be left as holes.
    body.setFillRule(Qt::WindingFill);
    if (c.arms) {
        const QRectF leftArm(x - 10, groundY - 0.78 * h, 8, 0.42 * h);
        const QRectF rightArm(x + w + 2, groundY - 0.62 * h, 8, 0.30 * h);
        body.addRoundedRect(leftArm, 4, 4);
        // The link runs from the arm's outer edge to 2 inside the trunk, so no gap shows between
        // them.
        body.addRoundedRect(QRectF(x - 10, leftArm.bottom() - 8, 12, 8), 4, 4);
        body.addRoundedRect(rightArm, 4, 4);
        body.addRoundedRect(QRectF(x + w - 2, rightArm.bottom() - 8, 12, 8), 4, 4);
    }
    // Half the width gives a fully round top, capped at 9: a trunk 16 wide gets 8, one 20 wide
    // gets 9.
    const double radius = std::min(0.5 * w, 9.0);
    body.addRoundedRect(QRectF(x, groundY - h, w, h), radius, radius);
    p.fillPath(body, cactusGreen());

    QPainterPath ribs;
    for (const double f : {0.33, 0.66}) {
        ribs.moveTo(x + f * w, groundY - h + 6);
        ribs.lineTo(x + f * w, groundY - 3);
    }
    stroke(p, ribs, cactusRib(), 1.4);
}

void paintRunner(QPainter &p, const ZindleRun &game, double groundY)
{
    // The figure is 44 high from head to feet, so its feet meet the ground line when zindleY is 0.
    const double top = groundY - game.zindleY() - 44;
    // In the air the legs hang straight down from the hips at 82 and 92. On the ground the feet
    // swap between close together (85, 89) and wide apart (79, 95).
    double a = 82;
    double b = 92;
    if (game.zindleY() <= 0) {
        a = game.legPhase() ? 85 : 79;
        b = game.legPhase() ? 89 : 95;
    }
    QPainterPath legs;
    legs.moveTo(82, top + 38);
    legs.lineTo(a, top + 44);
    legs.moveTo(92, top + 38);
    legs.lineTo(b, top + 44);
    stroke(p, legs, runnerOrange(), 3, Qt::RoundCap);

    const auto ellipse = [&](const QRectF &r, const QColor &color) {
        QPainterPath path;
        path.addEllipse(r);
        p.fillPath(path, color);
    };
    // Painted after the legs so that it covers their upper ends, which start at top + 38, inside
    // this ellipse.
    ellipse(QRectF(70, top + 14, 34, 26), runnerWhite());
    QPainterPath tail;
    tail.moveTo(72, top + 22);
    tail.lineTo(64, top + 16);
    tail.lineTo(74, top + 28);
    tail.closeSubpath();
    p.fillPath(tail, runnerGrey());
    ellipse(QRectF(78, top + 20, 16, 11), runnerGrey());
    ellipse(QRectF(88, top, 22, 22), runnerWhite());
    QPainterPath beak;
    beak.moveTo(106, top + 7);
    beak.quadTo(117, top + 6, 116, top + 16);
    beak.lineTo(108, top + 15);
    beak.closeSubpath();
    p.fillPath(beak, runnerOrange());
    ellipse(QRectF(100, top + 6, 4.5, 4.5), Qt::black);
}

// The score chip's label: the flag and the score in monospaced digits, so the chip keeps its
// width as the score counts up.
ButtonLabel scoreLabel(int score)
{
    ButtonLabel label {QString::number(score), QStringLiteral("flag.checkered")};
    label.monospacedDigits = true;
    return label;
}

} // namespace

ZindleRunView::ZindleRunView(ZindleRun &game, Clock &clock, NotchState *state, QWidget *parent)
    : QWidget(parent)
    , m_game(game)
    , m_clock(clock)
    , m_frames([this](double) { return frame(); })
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMinimumHeight(120);

    // The score chip goes into the panel header; the shell takes it from here.
    m_headerActions = new QWidget(this);
    // Hidden so that it does not show over the scene while it is still a child of this view.
    m_headerActions->hide();
    auto *row = new QHBoxLayout(m_headerActions);
    row->setContentsMargins(0, 0, 0, 0);
    m_scoreChip = new ChipButton(
        scoreLabel(m_game.score()), false, [] {}, m_headerActions);
    row->addWidget(m_scoreChip);
    if (state)
        m_header = new PanelHeaderBinding(this, *state, headerSubtitle(m_game.best()), m_headerActions);

    // A phase change can add or remove the card, which lies outside the moving parts, so the whole
    // view is repainted.
    connect(&m_game, &ZindleRun::phaseChanged, this, [this] {
        syncFrames();
        update();
    });
    connect(&m_game, &ZindleRun::sceneChanged, this, &ZindleRunView::sceneMoved);
    connect(&m_game, &ZindleRun::scoreChanged, this, [this] { m_scoreChip->setLabel(scoreLabel(m_game.score())); });
    connect(&m_game, &ZindleRun::bestChanged, this, [this] {
        if (m_header)
            m_header->setSubtitle(headerSubtitle(m_game.best()));
        // A game over card may be showing, and its text depends on the best score.
        update();
    });
}

ZindleRunView::~ZindleRunView()
{
    // The shell drops a tool's view when another tool is chosen; that counts as going away.
    stopKeys();
    // Does nothing unless a run is in play, so an earlier pause keeps its reason. The signal still
    // reaches this view, whose members are alive until the body ends, and stops the frames.
    m_game.pause(QStringLiteral("Paused"));
}

QString ZindleRunView::headerSubtitle(int best)
{
    return best < 1 ? QStringLiteral("Jump the cactuses") : QStringLiteral("Best %1").arg(best);
}

std::optional<ZindleRunView::Card> ZindleRunView::overlay() const
{
    return cardFor(m_game.phase(), m_game.score(), m_game.best());
}

std::optional<ZindleRunView::Card> ZindleRunView::cardFor(const ZindleRun::Phase &phase, int score, int best)
{
    switch (phase.kind) {
    case ZindleRun::Phase::ready:
        return Card {QStringLiteral("Zindle Run"),
            QStringLiteral("Press Space or click to jump. Jump the cactuses, go as far as you can.")};
    case ZindleRun::Phase::playing:
        return std::nullopt;
    case ZindleRun::Phase::paused:
        return Card {phase.reason, QStringLiteral("Press Space to carry on.")};
    // The test is >= because gameOver() has already raised the best by the time the card is
    // painted: a 40 against an old best of 30 arrives here as 40 and 40.
    case ZindleRun::Phase::over: {
        // A run that scored nothing is never a new best, even against a best of 0.
        const QString subtitle = score >= best && score >= 1
            ? QStringLiteral("New best! Press Space to go again.")
            : QStringLiteral("Best %1. Press Space to go again.").arg(best);
        return Card {QStringLiteral("Game over · %1").arg(score), subtitle};
    }
    }
    return std::nullopt;
}

// A press that starts or resumes a run does not also jump; that takes another press.
void ZindleRunView::press()
{
    switch (m_game.phase().kind) {
    case ZindleRun::Phase::playing:
        m_game.jump();
        break;
    case ZindleRun::Phase::paused:
        m_game.resume();
        break;
    case ZindleRun::Phase::ready:
    case ZindleRun::Phase::over:
        m_game.start();
        break;
    }
}

// Returns whether the run goes on. The phase is asked again after the tick because a collision
// inside it can end the run.
bool ZindleRunView::frame()
{
    if (!m_game.isPlaying())
        return false;
    // The model wants seconds. The width is passed on each frame, so after a resize new cactuses
    // still enter from beyond the right edge.
    m_game.tick(double(m_clock.monotonicMs()) / 1000.0, width());
    return m_game.isPlaying();
}

// The one place that starts or stops the frames; it can be called at any time, as it goes by the
// current phase and visibility alone.
void ZindleRunView::syncFrames()
{
    if (m_game.isPlaying() && isVisible())
        m_frames.start();
    else
        m_frames.stop();
}

// Showing does not resume a run that hiding paused: the card stays until the user presses a key or
// clicks.
void ZindleRunView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startKeys();
    syncFrames();
}

void ZindleRunView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopKeys();
    // Pausing comes before syncFrames(), which then finds no run in play and stops the frames
    // whatever isVisible() says.
    m_game.pause(QStringLiteral("Paused"));
    syncFrames();
}

void ZindleRunView::startKeys()
{
    if (m_keyWindow)
        return;
    // Only the panel's own window: keys typed into the app's other windows pass untouched.
    QWindow *w = window()->windowHandle();
    // A top-level widget has no window handle until its native window exists. The keys are then
    // left alone, and the next show event tries again.
    if (!w)
        return;
    w->installEventFilter(this);
    m_keyWindow = w;
}

// May be called twice, as on hiding and then on destruction. The pointer clears itself if the
// window is destroyed first, so a dead window is never touched.
void ZindleRunView::stopKeys()
{
    if (m_keyWindow)
        m_keyWindow->removeEventFilter(this);
    m_keyWindow = nullptr;
}

bool ZindleRunView::eventFilter(QObject *watched, QEvent *event)
{
    // The window sees a key before its focus widget does, so a focused button never gets Space.
    if (watched == m_keyWindow && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Up) {
            press();
            // Returning true ends the key's delivery here. Repeats from a held key count as
            // presses too, but jump() ignores them while the runner is in the air.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ZindleRunView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        press();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Works in the given size and not the widget's own, with the ground line as the base for
// everything drawn.
void ZindleRunView::draw(QPainter &p, const QSizeF &size) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const double groundY = size.height() - kGroundInset;

    QPainterPath ground;
    ground.moveTo(0, groundY);
    ground.lineTo(size.width(), groundY);
    stroke(p, ground, groundLine(), 1.5);

    QPainterPath dashes;
    // Starts up to one period left of the edge so that a dash cut by it is still drawn: an offset
    // of 30 puts dashes at -30 and 10. The step of 40 must equal the model's kGroundPeriod, or the
    // pattern would jump when the offset wraps.
    for (double x = -m_game.groundOffset(); x < size.width(); x += 40) {
        dashes.moveTo(x, groundY + 10);
        dashes.lineTo(x + 8, groundY + 10);
        dashes.moveTo(x + 22, groundY + 18);
        dashes.lineTo(x + 26, groundY + 18);
    }
    stroke(p, dashes, groundDash(), 1.5);

    for (const ZindleRun::Cactus &c : m_game.cactuses())
        paintCactus(p, c, groundY);
    paintRunner(p, m_game, groundY);
}

QRectF ZindleRunView::cardRect() const
{
    const std::optional<Card> card = overlay();
    if (!card)
        return {};
    const QFontMetricsF title(cardTitleFont());
    const QFontMetricsF subtitle(NotchTheme::caption());
    // Leaves at least 8 free on each side of the card: a view 400 wide has room for 340 of text,
    // so the card is at most 384 wide. A very narrow view gives 0, not a negative width.
    const double room = std::max(0.0, width() - 2 * kCardPadX - 16);
    const double textWidth
        = std::min(room, std::max(title.horizontalAdvance(card->title), subtitle.horizontalAdvance(card->subtitle)));
    // The text width is rounded up so that text which fits is not elided for a fraction of a
    // point.
    const QSizeF size(
        std::ceil(textWidth) + 2 * kCardPadX, title.height() + kCardSpacing + subtitle.height() + 2 * kCardPadY);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

// The card passed in must be the one overlay() gives now, since cardRect() measures that one.
void ZindleRunView::paintCard(QPainter &p, const Card &card) const
{
    const QRectF r = cardRect();
    QPainterPath back;
    back.addRoundedRect(r, kCardRadius, kCardRadius);
    p.fillPath(back, QColor(0, 0, 0, int(0.55 * 255 + 0.5)));

    const QFont titleFont = cardTitleFont();
    const QFontMetricsF title(titleFont);
    const QFontMetricsF subtitle(NotchTheme::caption());
    const QRectF text = r.adjusted(kCardPadX, kCardPadY, -kCardPadX, -kCardPadY);
    p.setFont(titleFont);
    p.setPen(NotchTheme::label());
    p.drawText(QRectF(text.left(), text.top(), text.width(), title.height()), Qt::AlignHCenter | Qt::AlignVCenter,
        LayoutMarks::elided(p.device(), card.title, title, Qt::ElideRight, text.width(), QStringLiteral("title")));
    p.setFont(NotchTheme::caption());
    p.setPen(NotchTheme::secondaryLabel());
    p.drawText(QRectF(text.left(), text.top() + title.height() + kCardSpacing, text.width(), subtitle.height()),
        Qt::AlignHCenter | Qt::AlignVCenter,
        LayoutMarks::elided(
            p.device(), card.subtitle, subtitle, Qt::ElideRight, text.width(), QStringLiteral("subtitle")));
}

// Must cover everything draw() moves, or trails stay behind. Change these margins together with
// the shapes.
QRegion ZindleRunView::movingParts() const
{
    const double groundY = height() - kGroundInset;
    // The ground strip scrolls across the whole width; margins cover pens and antialiasing.
    QRegion parts(QRectF(0, groundY - 2, width(), 24).toAlignedRect());
    const double top = groundY - m_game.zindleY() - 44;
    // The figure reaches from the tail at 64 to the beak near 117, and the rounded leg ends go a
    // little below top + 44.
    parts += QRectF(60, top - 2, 60, 50).toAlignedRect();
    // The arms stand out 10 on each side of the trunk; 12 leaves 2 more for smoothed edges.
    for (const ZindleRun::Cactus &c : m_game.cactuses())
        parts += QRectF(c.x - 12, groundY - c.height - 2, c.width + 24, c.height + 4).toAlignedRect();
    return parts;
}

void ZindleRunView::sceneMoved()
{
    // Only what moved is repainted, so the panel's backdrop under the rest is left alone.
    const QRegion now = movingParts();
    // The old region is needed to erase what has moved away, such as the cactuses that start()
    // clears.
    update(m_painted + now);
    m_painted = now;
}

void ZindleRunView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Draws the whole scene each time; Qt clips the painting to the region that update() asked
    // for.
    draw(p, size());
    if (const std::optional<Card> card = overlay())
        paintCard(p, *card);
}
