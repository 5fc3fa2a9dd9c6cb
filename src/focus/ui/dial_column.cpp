/*
 * Shows the focus timer as a column: phase line, dial between its reset and skip buttons, play
 * button, today's sessions and the focus target. Clicks go straight to PomodoroModel, and its
 * signals bring the new state back: sync() refreshes the whole column, while a tick refreshes just
 * the dial. The widgets remember what they last showed, skip equal values and animate real changes
 * only while visible. The dial's size is worked out on each resize from the space the other rows
 * leave.
 */
#include "focus/ui/dial_column.h"

#include "components/buttons.h"
#include "components/fader.h"
#include "components/gauges.h"
#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/text_line.h"
#include "focus/pomodoro_model.h"
#include "focus/timer_activity.h"
#include "focus/ui/focus_painters.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace FocusUi {

// Badge, mode title and status line; a change cross-fades from the old ones (the snappy spring).
class PhaseRow final : public QWidget
{
public:
    explicit PhaseRow(QWidget *parent)
        : QWidget(parent)
        , m_change(NotchTheme::snappy, 1, [this] { update(); })
    {
        // Permits the title to be cut short in a narrow column; the subtitle is not named here.
        LayoutMarks::allowElision(this, {QStringLiteral("title")});
    }
    void setState(const QString &symbol, const QColor &color, const QString &title, const QString &subtitle)
    {
        const Look next {symbol, color, title, subtitle};
        // sync() passes the same look many times; returning here keeps a repeat from restarting a
        // fade that is still under way.
        if (next == m_now)
            return;
        m_before = m_now;
        m_now = next;
        // The first look, and one set while the row is hidden, start no fade. A change in the
        // middle of a fade begins again from the look set last, not from the mixture on screen.
        if (isVisible() && !m_before.symbol.isEmpty()) {
            m_change.snapTo(0);
            m_change.setTarget(1);
        }
        update();
    }
    [[nodiscard]] QString symbol() const { return m_now.symbol; }
    [[nodiscard]] QString subtitle() const { return m_now.subtitle; }
    [[nodiscard]] bool isChanging() const { return m_change.isMoving(); }
    [[nodiscard]] QSize sizeHint() const override { return {160, 34}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Clamped because the value becomes an opacity and a spring may pass its target. At 0.25
        // the old look is painted at 0.75 and the new one at 0.25; from 1 on, the old look is not
        // painted.
        const double t = std::clamp(m_change.value(), 0.0, 1.0);
        if (t < 1) {
            p.setOpacity(1 - t);
            paintLook(p, m_before);
        }
        p.setOpacity(t);
        paintLook(p, m_now);
    }

private:
    struct Look
    {
        QString symbol;
        QColor color;
        QString title, subtitle;
        // setState() relies on this to tell a real change; being defaulted, it covers a field
        // added later too.
        bool operator==(const Look &) const = default;
    };
    void paintLook(QPainter &p, const Look &look) const
    {
        // The badge is 30 wide and the text starts at 40, which leaves a gap of 10.
        const QRectF badge(0, (height() - 30) / 2.0, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::withOpacity(look.color, 0.18));
        p.drawRoundedRect(badge, 8, 8);
        Icons::paint(p, badge, look.symbol, 15, look.color);
        FocusPaint::titleSubtitle(p, QRectF(40, 0, width() - 40, height()), look.title, look.subtitle);
    }

    Look m_now, m_before;
    Anim::SpringValue m_change;
};

// The kit's dial ring and the time in its centre.
class DialFace final : public QWidget
{
public:
    // The glyph's spring starts at its target, so the first glyph is drawn in full without a fade.
    explicit DialFace(QWidget *parent)
        : QWidget(parent)
        , m_glyphChange(NotchTheme::snappy, 1, [this] { update(); })
        , m_dial(new DialRing(0, NotchTheme::gold(), 6, 60, this))
        , m_time(new TextLine(QString(), FocusPaint::dialFont(), NotchTheme::label(), this))
    {
        // The time lies over the ring by design.
        LayoutMarks::allowOverlap(m_time);
        m_time->setAlignment(Qt::AlignCenter);
        m_time->setMinimumScale(0.7);
        m_time->setRoll(TextLine::Roll::down);
        m_time->setMonospacedDigits(true);
        // Must come last, since it places both the ring and the time.
        setSide(kFullSide);
    }
    static constexpr int kFullSide = 132;
    // A column too narrow for the full dial beside its buttons gets a smaller one.
    void setSide(int side)
    {
        // Takes any number, even the negative one a very small column produces, and brings it into
        // 96 to 132.
        side = std::clamp(side, kMinSide, kFullSide);
        if (side == width() && side == height())
            return;
        // The size is set first because the ring's geometry is taken from rect().
        setFixedSize(side, side);
        m_dial->setGeometry(rect());
        // 96 wide at full size, shrinking to 0.7 for long texts ("120:00"); the digits roll as
        // they count down.
        const int textWidth = 96 * side / kFullSide;
        // At 132 the time is 96 wide at x 18 and y 46; at 116 it is 84 wide at x 16 and y 38. Its
        // height stays 32, so it ends 12 below the middle, just above the glyph, which starts 14
        // below.
        m_time->setGeometry((side - textWidth) / 2, side / 2 - 20, textWidth, 32);
    }
    void setState(const QString &text, double ring, const QColor &color, const QString &glyph)
    {
        // Handled apart from the text, as either can change without the other: a tick may move the
        // digits while the rounded ring stays put.
        if (ring != m_ring) {
            m_ring = ring;
            m_dial->setProgress(ring);
        }
        if (text == m_text && color == m_color && glyph == m_glyph)
            return;
        // Compared before m_color is overwritten further down; the ring keeps its own colour and
        // has to be told.
        if (color != m_color)
            m_dial->setColor(color);
        m_text = text;
        m_time->setText(text);
        // This widget paints just the glyph. A change of digits alone is the text line's business,
        // so no update is requested here.
        if (color == m_color && glyph == m_glyph)
            return;
        // The old glyph is kept for the fade while m_glyph still holds it. A first glyph, or a
        // change while hidden, starts no fade.
        if (glyph != m_glyph && isVisible() && !m_glyph.isEmpty()) {
            m_oldGlyph = m_glyph;
            m_glyphChange.snapTo(0);
            m_glyphChange.setTarget(1);
        }
        m_color = color;
        m_glyph = glyph;
        update();
    }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] int paintCount() const { return m_paints; }
    [[nodiscard]] DialRing *dial() const { return m_dial; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++m_paints;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // A 12-point square, centred across and starting 14 below the middle, under the time.
        const QRectF glyph(width() / 2.0 - 6, height() / 2.0 + 14, 12, 12);
        const double t = std::clamp(m_glyphChange.value(), 0.0, 1.0);
        // Both glyphs are drawn in the current colour, so in a fade the old one already wears the
        // new tint. Their opacities add up to 0.9 throughout.
        if (t < 1)
            Icons::paint(p, glyph, m_oldGlyph, 10, NotchTheme::withOpacity(m_color, 0.9 * (1 - t)));
        Icons::paint(p, glyph, m_glyph, 10, NotchTheme::withOpacity(m_color, 0.9 * t));
    }

private:
    // Still room inside the ring for the time and the glyph below it.
    static constexpr int kMinSide = 96;
    Anim::SpringValue m_glyphChange;
    QString m_oldGlyph;
    // Declared, and so created, before m_time: of two sibling widgets the later one lies on top,
    // which keeps the time above the ring.
    DialRing *m_dial;
    TextLine *m_time;
    QString m_text, m_glyph;
    // Outside the 0 to 1 of a real ring value, so the first setState() always passes its value on.
    double m_ring = -1;
    QColor m_color;
    int m_paints = 0;
};

// Round symbol button that fades while disabled (Skip while idle).
class FadingCircleButton final : public InteractiveWidget
{
public:
    FadingCircleButton(QString symbol, int side, QString help, std::function<void()> action, QWidget *parent)
        : InteractiveWidget(parent)
        , m_symbol(std::move(symbol))
        , m_opacity(NotchTheme::snappy, 1, [this] { update(); })
    {
        setAction(std::move(action));
        setFixedSize(side, side);
        setToolTip(help);
        setCursor(Qt::PointingHandCursor);
    }

    [[nodiscard]] double shownOpacity() const { return m_opacity.value(); }

protected:
    // Hover and press changes need just a repaint. The opacity moves only when the disabled flag
    // differs between the old state and the new.
    void onStateChanged(State was) override
    {
        // Idle and back: the button fades between its two looks.
        if ((was & StateFlag::Disabled) != (state() & StateFlag::Disabled)) {
            // A hidden button jumps to its opacity, so it does not appear in the middle of a fade
            // when it is next shown.
            if (isVisible())
                m_opacity.setTarget(isDisabled() ? 0.4 : 1.0);
            else
                m_opacity.snapTo(isDisabled() ? 0.4 : 1.0);
        }
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(std::clamp(m_opacity.value(), 0.0, 1.0));
        const double scale = isDown() ? 0.92 : 1.0;
        // The origin moves to the centre so that the pressed button shrinks towards its middle and
        // not towards its top left corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        // A disabled button does not light up under the pointer.
        p.setBrush(isOver() && !isDisabled() ? NotchTheme::mix(NotchTheme::surfaceStrong(), NotchTheme::label(), 0.12)
                                             : NotchTheme::surfaceStrong());
        p.drawEllipse(QPointF(0, 0), width() / 2.0, height() / 2.0);
        // The symbol follows the button's size: 38 wide gives a symbol of about 16.
        const double side = width() * 0.42;
        Icons::paint(p, QRectF(-side / 2, -side / 2, side, side), m_symbol, side, NotchTheme::label());
    }

private:
    QString m_symbol;
    Anim::SpringValue m_opacity;
};

// The big start/pause button: a symbol on a tinted circle. A new symbol replaces the old one:
// the old shrinks and fades as the new one grows in; a new tint blends in.
class PlayButton final : public InteractiveWidget
{
public:
    PlayButton(std::function<void()> action, QWidget *parent)
        : InteractiveWidget(parent)
        , m_swap(NotchTheme::snappy, 1, [this] { update(); })
        , m_tintChange(NotchTheme::snappy, 1, [this] { update(); })
    {
        setAction(std::move(action));
        setFixedSize(42, 42);
        setCursor(Qt::PointingHandCursor);
    }
    void setState(const QString &symbol, const QColor &tint, const QString &help)
    {
        // Updated before the early return below, so a new help text gets through even when symbol
        // and tint stay the same.
        if (help != toolTip())
            setToolTip(help);
        if (symbol == m_symbol && tint == m_tint)
            return;
        // Nothing animates on the first state or while hidden; the springs then rest at 1 and the
        // new look is shown at once.
        const bool animate = isVisible() && !m_symbol.isEmpty();
        if (symbol != m_symbol && animate) {
            m_oldSymbol = m_symbol;
            m_swap.snapTo(0);
            m_swap.setTarget(1);
        }
        if (tint != m_tint && animate) {
            // Reads the colour on screen, perhaps halfway through a blend, so that a second change
            // carries on from there. It must precede snapTo(0) and the new m_tint, since
            // currentTint() depends on both.
            m_oldTint = currentTint();
            m_tintChange.snapTo(0);
            m_tintChange.setTarget(1);
        }
        m_symbol = symbol;
        m_tint = tint;
        update();
    }
    [[nodiscard]] bool isSwapping() const { return m_swap.isMoving(); }
    [[nodiscard]] QColor currentTint() const
    {
        // Until a first blend has run m_oldTint is invalid, and the tint is then mixed with
        // itself.
        return NotchTheme::mix(m_oldTint.isValid() ? m_oldTint : m_tint, m_tint, m_tintChange.value());
    }

protected:
    void onStateChanged(State) override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double scale = isDown() ? 0.94 : 1.0;
        p.translate(width() / 2.0, height() / 2.0);
        p.scale(scale, scale);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTint());
        p.drawEllipse(QPointF(0, 0), 21, 21);
        const double t = std::clamp(m_swap.value(), 0.0, 1.0);
        // Saving and restoring the painter keeps the size and opacity of one symbol from carrying
        // over to the other.
        const auto symbolAt = [&p](const QString &symbol, double size, double opacity) {
            p.save();
            p.setOpacity(opacity);
            p.scale(size, size);
            Icons::paint(p, QRectF(-10, -10, 20, 20), symbol, 16, Qt::black);
            p.restore();
        };
        // Halfway, at 0.5, both symbols are at 0.75 of their size and half opacity. Once the value
        // reaches 1 the old one is no longer painted.
        if (t < 1)
            symbolAt(m_oldSymbol, 1 - 0.5 * t, 1 - t);
        symbolAt(m_symbol, 0.5 + 0.5 * t, t);
    }

private:
    QString m_symbol, m_oldSymbol;
    QColor m_tint, m_oldTint;
    Anim::SpringValue m_swap;
    Anim::SpringValue m_tintChange;
};

// Today's blocks (the kit's, always eight slots at most) and their count.
class SessionsRow final : public QWidget
{
public:
    explicit SessionsRow(QWidget *parent)
        : QWidget(parent)
        , m_blocks(new SessionBlocks({0, 8, NotchTheme::gold(), 10, 16}, this))
    {
        // The stretch takes the space right of the blocks, where paintEvent() draws the count
        // itself; no child widget holds that text.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(m_blocks, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    void setCount(int n)
    {
        if (n == m_count)
            return;
        m_count = n;
        m_blocks->setCompleted(n);
        // The blocks are told separately; this repaints the text beside them.
        update();
    }
    [[nodiscard]] SessionBlocks *blocks() const { return m_blocks; }
    [[nodiscard]] QString text() const
    {
        return m_count == 0 ? QStringLiteral("No sessions yet") : QStringLiteral("%1 today").arg(m_count);
    }
    [[nodiscard]] QSize sizeHint() const override { return {160, 16}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // QRect::right() is one less than the true edge, hence the 1; the 8 matches the layout's
        // spacing.
        const double left = m_blocks->geometry().right() + 1 + 8;
        FocusPaint::text(
            p, QRectF(left, 0, width() - left, height()), text(), NotchTheme::caption(), NotchTheme::secondaryLabel());
    }

private:
    SessionBlocks *m_blocks;
    // No real count is -1, so the first setCount() goes through even with 0.
    int m_count = -1;
};

// The attached event, reminder or task, with a clear button.
class TargetRow final : public QWidget
{
public:
    TargetRow(std::function<void()> clear, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Pushes the clear button to the right end; the icon and text are painted in the space
        // before it.
        layout->addStretch(1);
        m_clear = new PressableButton({QString(), QStringLiteral("xmark")}, NotchTheme::font(10, QFont::Bold),
            NotchTheme::secondaryLabel(), std::move(clear), this);
        m_clear->setToolTip(QStringLiteral("Clear target"));
        layout->addWidget(m_clear);
        setMinimumHeight(32);
        // The target's title is cut to its line; its subtitle, or the hint without one, is
        // drawn a little smaller in a narrow column before anything of it is cut.
        LayoutMarks::allowElision(this, {QStringLiteral("title")});
    }
    void setTarget(const std::optional<FocusTarget> &target)
    {
        // A first empty target equals the initial m_target. Without the flag it would return here
        // and leave the clear button showing with nothing to clear.
        if (target == m_target && m_initialised)
            return;
        m_initialised = true;
        m_target = target;
        m_clear->setVisible(target.has_value());
        update();
    }
    [[nodiscard]] QString title() const { return m_target ? m_target->title : QStringLiteral("No focus target"); }
    void clickClear() { m_clear->trigger(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, (height() - 28) / 2.0, 28, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::surface());
        p.drawEllipse(circle);
        Icons::paint(p, circle, m_target ? m_target->icon : QStringLiteral("scope"), 12,
            m_target ? NotchTheme::gold() : NotchTheme::secondaryLabel());
        // With a target the text ends 6 before the clear button; without one the button is hidden
        // and the hint may use the full width.
        const double right = m_clear->isVisible() ? m_clear->x() - 6 : width();
        FocusPaint::titleSubtitle(p, QRectF(38, 0, right - 38, height()), title(),
            m_target ? m_target->subtitle : QStringLiteral("Select an event, reminder, or task"), 0.85);
    }

private:
    PressableButton *m_clear = nullptr;
    std::optional<FocusTarget> m_target;
    bool m_initialised = false;
};

} // namespace FocusUi

using namespace FocusUi;

namespace {
// About one step per pixel of the 132-point dial's circumference.
constexpr int kDialRingSteps = 400;
// Used for the dial's row and again in resizeEvent(), where the width left for the dial depends on
// both being the same.
constexpr int kDialRowSpacing = 10;
} // namespace

// Builds the rows from top to bottom. Each button calls the model and leaves the display alone;
// the signals connected at the end bring the result back, so a change made elsewhere shows in the
// same way.
DialColumn::DialColumn(PomodoroModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *phase = new QHBoxLayout;
    phase->setSpacing(10);
    m_phaseRow = new PhaseRow(this);
    m_phaseRow->setMinimumHeight(34);
    phase->addWidget(m_phaseRow, 1);
    m_keepWorking = new ChipButton(
        {QStringLiteral("Keep working"), QString()}, false, [this] { m_model.continueWorking(); }, this);
    phase->addWidget(m_keepWorking);
    // Starts hidden; sync() at the end of the constructor brings it in through the fader if a
    // choice is already open.
    m_keepWorking->hide();
    // It comes and goes growing from 0.9 of its size as it fades.
    m_keepWorkingFade = std::make_unique<Fader>(m_keepWorking, 0.9);
    column->addLayout(phase);

    auto *dial = new QHBoxLayout;
    // Kept so that resizeEvent() can tell this row from those whose height it adds up.
    m_dialRow = dial;
    dial->setSpacing(kDialRowSpacing);
    m_reset = new CircleIconButton(
        {QStringLiteral("arrow.counterclockwise"), 38, NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Reset")},
        [this] { m_model.stop(); }, this);
    dial->addWidget(m_reset);
    dial->addStretch(1);
    m_dial = new DialFace(this);
    dial->addWidget(m_dial);
    dial->addStretch(1);
    m_skip = new FadingCircleButton(
        QStringLiteral("forward.fill"), 38, QStringLiteral("Skip"), [this] { m_model.finishPhase(); }, this);
    dial->addWidget(m_skip);
    column->addLayout(dial);

    m_play = new PlayButton(
        [this] {
            // One button for three states: idle starts the current mode at its full length, while
            // running and paused switch between each other without losing the block.
            switch (m_model.status()) {
            case PomodoroModel::Status::idle: {
                // Re-assigning the mode picks up lengths changed in the settings meanwhile.
                const PomodoroModel::Mode m = m_model.mode();
                m_model.setMode(m);
                m_model.start(m_model.minutes(m),
                    PomodoroModel::isBreak(m) ? PomodoroModel::Phase::shortBreak : PomodoroModel::Phase::focus);
                break;
            }
            case PomodoroModel::Status::running:
                m_model.pause();
                break;
            case PomodoroModel::Status::paused:
                m_model.resume();
                break;
            }
        },
        this);
    column->addWidget(m_play, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_sessions = new SessionsRow(this);
    m_sessions->setMinimumHeight(16);
    column->addWidget(m_sessions);
    m_target = new TargetRow([this] { m_model.setFocusTarget(std::nullopt); }, this);
    column->addWidget(m_target);

    // These two can alter any row, so the whole column is refreshed. The ticking time touches
    // nothing outside the dial and gets the smaller update.
    connect(&m_model, &PomodoroModel::stateChanged, this, &DialColumn::sync);
    connect(&m_model, &PomodoroModel::sessionsChanged, this, &DialColumn::sync);
    connect(&m_model, &PomodoroModel::remainingChanged, this, &DialColumn::syncTime);
    // Runs once every widget exists, as it writes to nearly all of them; it fills the column
    // before the first signal arrives.
    sync();
}

// Defined here, where Fader is a complete type, as deleting it through m_keepWorkingFade requires.
DialColumn::~DialColumn() = default;

void DialColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The dial is 132 wherever the column holds it: 228 across with its buttons, 288 down with the
    // rows above and below it (34 + 132 + 42 + 16 + 32 and four gaps of 8). The open panel's page
    // is 272 tall at every width, so there the dial is deliberately smaller than its 132 (116),
    // rather than pushing the focus target out of the panel; on the 760-point panel the column
    // is also narrower than 228. The buttons and rows keep their sizes; the dial takes what is
    // left between them.
    const int across = width() - m_reset->width() - m_skip->width() - 2 * kDialRowSpacing;
    // The cast relies on the constructor having installed a QVBoxLayout as the column's layout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    int others = 0;
    int rows = 0;
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem *item = column->itemAt(i);
        // Stretches and hidden widgets count as empty and take no room. The dial's own row is left
        // out because its height is the one being sought.
        if (item->isEmpty() || item->layout() == m_dialRow)
            continue;
        // The larger of the two, because some rows are given a minimum height of their own that
        // their size hint need not reach.
        others += std::max(item->minimumSize().height(), item->sizeHint().height());
        ++rows;
    }
    // With the dial's row there is one row more than counted, so there are as many gaps as counted
    // rows. For a height of 272: 34 + 42 + 16 + 32 is 124, four gaps add 32, and 116 is left.
    const int down = height() - others - rows * std::max(0, column->spacing());
    // The tighter direction decides. A column 228 across leaves 228 - 76 - 20 = 132; setSide()
    // keeps the result within the dial's limits.
    m_dial->setSide(std::min(across, down));
}

int DialColumn::dialSide() const
{
    return m_dial->width();
}

QColor DialColumn::tint() const
{
    // Long breaks run in this phase too, so they share the break colour.
    return m_model.phase() == PomodoroModel::Phase::shortBreak ? NotchTheme::positive() : NotchTheme::gold();
}

void DialColumn::syncTime()
{
    const bool idle = m_model.status() == PomodoroModel::Status::idle;
    // While idle the dial names the length the mode would run for, such as "25m", and not the
    // remaining time, so it follows the minutes the model reports at that moment.
    const QString text = idle ? QStringLiteral("%1m").arg(m_model.minutes(m_model.mode())) : m_model.timeString();
    const bool running = m_model.status() == PomodoroModel::Status::running;
    // Progress 0.501 is 200.4 of 400 steps and is passed as 0.5, so a tiny move leaves the ring as
    // it is. The glyph names what a press would do: pause while running, play otherwise.
    m_dial->setState(text, TimerActivity::ringStep(m_model.progress(), kDialRingSteps), tint(),
        running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
}

void DialColumn::sync()
{
    // While a choice is open a green check mark stands in for the mode's symbol; the title still
    // comes from the current mode.
    const bool awaiting = m_model.awaitingChoice();
    m_phaseRow->setState(awaiting ? QStringLiteral("checkmark.circle.fill") : PomodoroModel::symbol(m_model.mode()),
        awaiting ? NotchTheme::positive() : NotchTheme::gold(), PomodoroModel::title(m_model.mode()),
        m_model.statusText());
    // Offered after a work block, when the queued phase is a break. After a break the queued phase
    // is focus and the chip stays away.
    const bool showKeepWorking = awaiting && m_model.phase() == PomodoroModel::Phase::shortBreak;
    m_keepWorkingFade->setShown(showKeepWorking);
    const bool idle = m_model.status() == PomodoroModel::Status::idle;
    // True when the button's state is the opposite of what it should be, so setEnabled() is called
    // just for a real change.
    if (m_skip->isEnabled() == idle)
        m_skip->setEnabled(!idle);
    const bool running = m_model.status() == PomodoroModel::Status::running;
    m_play->setState(running ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), tint(),
        running ? QStringLiteral("Pause") : QStringLiteral("Start"));
    m_sessions->setCount(static_cast<int>(m_model.sessionsToday().size()));
    m_target->setTarget(m_model.focusTarget());
    // A change of status also alters the dial's text, glyph and colour, so the full refresh ends
    // with the dial.
    syncTime();
}

// From here on the accessors report what the widgets hold, not what the model says, so they show
// whether the last sync reached the screen's side.
QString DialColumn::dialText() const
{
    return m_dial->text();
}
QString DialColumn::badgeSymbol() const
{
    return m_phaseRow->symbol();
}
QString DialColumn::statusLine() const
{
    return m_phaseRow->subtitle();
}
bool DialColumn::keepWorkingShown() const
{
    return m_keepWorkingFade->isShown();
}
QString DialColumn::startButtonHelp() const
{
    return m_play->toolTip();
}
bool DialColumn::skipEnabled() const
{
    return m_skip->isEnabled();
}
QString DialColumn::sessionsText() const
{
    return m_sessions->text();
}
QString DialColumn::targetTitle() const
{
    return m_target->title();
}
// Counts paint events of the dial face itself; the ring and the time are child widgets with paint
// events of their own.
int DialColumn::dialPaintCount() const
{
    return m_dial->paintCount();
}
SessionBlocks *DialColumn::sessionBlocks() const
{
    return m_sessions->blocks();
}
DialRing *DialColumn::dialRing() const
{
    return m_dial->dial();
}
QWidget *DialColumn::playButton() const
{
    return m_play;
}
QWidget *DialColumn::skipButton() const
{
    return m_skip;
}
QWidget *DialColumn::resetButton() const
{
    return m_reset;
}
QWidget *DialColumn::dialFace() const
{
    return m_dial;
}
QWidget *DialColumn::keepWorkingButton() const
{
    return m_keepWorking;
}
double DialColumn::keepWorkingOpacity() const
{
    return m_keepWorkingFade->opacity();
}
double DialColumn::keepWorkingScale() const
{
    return m_keepWorkingFade->scale();
}
// The press functions go through the buttons and do not call the model themselves, so the action
// bound to each button in the constructor is the one that runs.
void DialColumn::pressStart()
{
    m_play->trigger();
}
void DialColumn::pressSkip()
{
    m_skip->trigger();
}
void DialColumn::pressReset()
{
    m_reset->trigger();
}
void DialColumn::pressKeepWorking()
{
    m_keepWorking->trigger();
}
void DialColumn::pressClearTarget()
{
    m_target->clickClear();
}
