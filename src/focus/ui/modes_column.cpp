/*
 * Builds a scrollable list with one row per timer mode and a stopwatch row below. Clicks go to the
 * models, and the rows change only when a model or settings signal brings them back through
 * sync(), so a row does not mark itself selected. Mode rows and the stopwatch row are synced
 * separately, which keeps stopwatch ticks away from the mode rows. Each row also reports the width
 * it needs, measured with the fonts it paints with, and FocusView uses the largest to size the
 * column.
 */
#include "focus/ui/modes_column.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/interactive_widget.h"
#include "components/notch_theme.h"
#include "components/text_line.h"
#include "core/app_settings.h"
#include "focus/pomodoro_model.h"
#include "focus/stopwatch_model.h"
#include "focus/ui/focus_painters.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace FocusUi {

namespace {
// Built on first use and then shared. Painting and neededWidth() both use it, so a measured title
// matches the drawn one.
const QFont &rowTitleFont()
{
    static const QFont f = NotchTheme::font(14, QFont::DemiBold);
    return f;
}
const QFont &minutesFont()
{
    static const QFont f = NotchTheme::font(13, QFont::Medium);
    return f;
}
constexpr int kRowHeight = 36;
} // namespace

// One mode: symbol, title, length and a grip glyph.
class ModeRow final : public InteractiveWidget
{
public:
    ModeRow(PomodoroModel::Mode mode, std::function<void()> action, QWidget *parent)
        : InteractiveWidget(parent)
        , m_mode(mode)
    {
        setAction(std::move(action));
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
    }
    void setState(bool selected, int minutes)
    {
        // sync() calls this on every row for any change, so rows that stay the same return here
        // without a repaint.
        if (selected == m_selected && minutes == m_minutes)
            return;
        m_selected = selected;
        m_minutes = minutes;
        update();
    }
    [[nodiscard]] bool selected() const { return m_selected; }
    [[nodiscard]] QString minutesText() const { return QStringLiteral("%1m").arg(m_minutes); }
    // The row's width with its title and length whole.
    [[nodiscard]] int neededWidth() const
    {
        // Example: a title 80.3 wide and a length box of 32 give 38 + 80.3 + 52 + 32 = 202.3,
        // rounded up to 203 so that no fraction of a point is cut off.
        const double title = QFontMetricsF(rowTitleFont()).horizontalAdvance(PomodoroModel::title(m_mode));
        return static_cast<int>(std::ceil(kTitleLeft + title + kBesideTitle + minutesWidth()));
    }

protected:
    void onStateChanged(State) override { update(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF r = rect();
        FocusPaint::rowBackground(p, r, false, isOver(), true);
        // Set after the background is drawn, so a press dims the symbol, texts and grip but not
        // the row's fill.
        p.setOpacity(isDown() ? 0.8 : 1.0);
        const QColor main = m_selected ? NotchTheme::gold() : NotchTheme::label();
        Icons::paint(p, QRectF(8, 0, 20, height()), PomodoroModel::symbol(m_mode), 13,
            m_selected ? NotchTheme::gold() : NotchTheme::secondaryLabel());
        // The row is laid out from its right end. At width 200 the grip starts at 178; a length
        // box of 30 spans 138 to 168, and the title gets 38 to 128.
        const double gripLeft = width() - 8 - 14;
        Icons::paint(
            p, QRectF(gripLeft, 0, 14, height()), QStringLiteral("line.3.horizontal"), 11, NotchTheme::tertiaryLabel());
        const double mw = minutesWidth();
        FocusPaint::text(p, QRectF(gripLeft - 10 - mw, 0, mw, height()), minutesText(), minutesFont(),
            NotchTheme::secondaryLabel(), Qt::AlignRight | Qt::AlignVCenter);
        FocusPaint::text(p, QRectF(kTitleLeft, 0, gripLeft - 20 - mw - kTitleLeft, height()),
            PomodoroModel::title(m_mode), rowTitleFont(), main);
    }

private:
    // The title starts after the symbol; after it come 20 points, the length, 10 points, the
    // grip and the row's 8-point end.
    static constexpr double kTitleLeft = 38;
    // Must cover at least the space paintEvent() takes to the right of the title, apart from the
    // length. It allows 10 points more, so at neededWidth() the title's box is 10 points wider
    // than the title.
    static constexpr double kBesideTitle = 20 + 10 + 14 + 8;
    [[nodiscard]] double minutesWidth() const
    {
        // Follows the current length, so "25m" claims more room than "5m" and the title gives way.
        // The 2 points are slack around the measured text.
        return QFontMetricsF(minutesFont()).horizontalAdvance(minutesText()) + 2;
    }
    PomodoroModel::Mode m_mode;
    bool m_selected = false;
    // Stands for no length yet, so the first real length passes the comparison in setState() and
    // is painted.
    int m_minutes = -1;
};

// The stopwatch: a row that starts and pauses it, with a reset button while paused with time.
class StopwatchRow final : public QWidget
{
public:
    StopwatchRow(StopwatchModel &stopwatch, QWidget *parent)
        : QWidget(parent)
        , m_stopwatch(stopwatch)
    {
        setFixedHeight(kRowHeight);
        auto *layout = new QHBoxLayout(this);
        // The 8 points at the right match the end of a mode row, so the grips of both kinds of row
        // line up.
        layout->setContentsMargins(0, 0, 8, 0);
        layout->setSpacing(10);
        m_main = new Main(this);
        // The running state is read at the click, not stored, so one action serves both starting
        // and pausing. The row's look follows later, when the model's signals call sync().
        m_main->setAction([this] {
            if (m_stopwatch.isRunning())
                m_stopwatch.pause();
            else
                m_stopwatch.start();
        });
        layout->addWidget(m_main, 1);
        m_reset = new PressableButton(
            {QString(), QStringLiteral("arrow.counterclockwise")}, NotchTheme::font(11, QFont::DemiBold),
            NotchTheme::tertiaryLabel(), [this] { m_stopwatch.reset(); }, this);
        m_reset->setToolTip(QStringLiteral("Reset stopwatch"));
        // As wide as the grip it replaces, so the time does not shift when the two are swapped.
        m_reset->setFixedWidth(14);
        layout->addWidget(m_reset);
        m_grip = new Grip(this);
        layout->addWidget(m_grip);
    }

    void sync()
    {
        // Three cases: running shows the time and the grip, paused with time shows the time and
        // the reset button, and stopped at zero shows "Start" and the grip.
        const bool active = m_stopwatch.isRunning() || m_stopwatch.elapsed() > 0;
        const bool showReset = active && !m_stopwatch.isRunning();
        // isVisibleTo() tells whether the button would show once this row does. isVisible() would
        // be false for as long as the column is hidden and would give a wrong comparison.
        if (m_reset->isVisibleTo(this) != showReset) {
            m_reset->setVisible(showReset);
            m_grip->setVisible(!showReset);
        }
        m_main->setState(
            m_stopwatch.isRunning(), active ? StopwatchModel::format(m_stopwatch.elapsed()) : QStringLiteral("Start"));
    }
    [[nodiscard]] QString text() const { return m_main->text(); }
    // The row's width with "Stopwatch" and the longest time whole.
    [[nodiscard]] int neededWidth() const
    {
        // Mirrors the layout built in the constructor. If the clickable part needs 150, the sum is
        // 150 + 10 + 14 + 0 + 8 = 182. It also holds with the reset button shown, since that has
        // the grip's width.
        const QMargins margins = layout()->contentsMargins();
        return m_main->neededWidth() + layout()->spacing() + m_grip->width() + margins.left() + margins.right();
    }
    [[nodiscard]] bool rolling() const { return m_main->timeLine()->isRolling(); }
    [[nodiscard]] bool resetShown() const { return m_reset->isVisibleTo(this); }
    void click() { m_main->trigger(); }
    void clickReset() { m_reset->trigger(); }

private:
    // The clickable part of the row. It paints the symbol and title itself and leaves the time to
    // a child TextLine, which can roll its digits.
    class Main final : public InteractiveWidget
    {
    public:
        explicit Main(QWidget *parent)
            : InteractiveWidget(parent)
            , m_time(new TextLine(QString(), minutesFont(), NotchTheme::secondaryLabel(), this))
        {
            setCursor(Qt::PointingHandCursor);
            // The time counts up with monospaced digits, each changed digit rolling in.
            m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_time->setMonospacedDigits(true);
            m_time->setRoll(TextLine::Roll::up);
        }
        void setState(bool running, const QString &text)
        {
            // Ticks that format to the text already shown end here without a repaint.
            if (running == m_running && text == m_time->text())
                return;
            // The time rolls when the stopwatch starts, pauses or resets, not on every tenth.
            m_time->setText(text, running != m_running || !running);
            // Stored after setText(), whose roll flag needs the old value. Starting and pausing
            // change it and roll; a tick while running gives false; a reset while paused changes
            // nothing but still rolls, because running is false.
            m_running = running;
            update();
        }
        [[nodiscard]] QString text() const { return m_time->text(); }
        [[nodiscard]] TextLine *timeLine() const { return m_time; }
        [[nodiscard]] int neededWidth() const
        {
            const double title = QFontMetricsF(rowTitleFont()).horizontalAdvance(QStringLiteral("Stopwatch"));
            return static_cast<int>(std::ceil(kTitleLeft + title + kBesideTitle + timeWidth()));
        }

    protected:
        void onStateChanged(State) override { update(); }
        void resizeEvent(QResizeEvent *) override
        {
            // No layout manages the time line, so it is placed here. The left edge is rounded down
            // and the width up: at width 200 and a time width of 52.4 it covers 147 to 200.
            const double tw = timeWidth();
            m_time->setGeometry(int(width() - tw), 0, int(std::ceil(tw)), height());
        }
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setOpacity(isDown() ? 0.8 : 1.0);
            Icons::paint(p, QRectF(8, 0, 20, height()), QStringLiteral("stopwatch"), 13,
                m_running ? NotchTheme::positive() : NotchTheme::secondaryLabel());
            // The title's box ends 10 points before the time, which keeps a long title from
            // running under the child widget.
            const double tw = timeWidth();
            FocusPaint::text(p, QRectF(kTitleLeft, 0, width() - tw - kTitleLeft - kBesideTitle, height()),
                QStringLiteral("Stopwatch"), rowTitleFont(), m_running ? NotchTheme::positive() : NotchTheme::label());
        }

    private:
        // The title starts after the symbol and keeps 10 points from the time.
        static constexpr double kTitleLeft = 38;
        static constexpr double kBesideTitle = 10;
        [[nodiscard]] static double timeWidth()
        {
            // Measured from a fixed sample and not from the current text, so the time's place and
            // neededWidth() stay the same while it counts.
            return tabularLayout(QStringLiteral("00:00.0"), QFontMetricsF(minutesFont())).width + 4;
        }
        bool m_running = false;
        TextLine *m_time;
    };
    // A widget of its own, unlike the grip painted inside a mode row, because sync() must hide it
    // to make room for the reset button.
    class Grip final : public QWidget
    {
    public:
        explicit Grip(QWidget *parent)
            : QWidget(parent)
        {
            setFixedWidth(14);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            Icons::paint(p, rect(), QStringLiteral("line.3.horizontal"), 11, NotchTheme::tertiaryLabel());
        }
    };

    StopwatchModel &m_stopwatch;
    Main *m_main = nullptr;
    PressableButton *m_reset = nullptr;
    Grip *m_grip = nullptr;
};

} // namespace FocusUi

using namespace FocusUi;

ModesColumn::ModesColumn(PomodoroModel &model, StopwatchModel &stopwatch, AppSettings &settings, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_stopwatch(stopwatch)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both bars are hidden, but the area still scrolls when the rows are taller than the column.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content follows the viewport's width, so the rows shrink with the column instead of
    // being cut at the right.
    scroll->setWidgetResizable(true);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Rows are appended in the order of allModes(). sync() pairs them by index, so the list must
    // keep the same order and length.
    for (PomodoroModel::Mode mode : PomodoroModel::allModes()) {
        auto *row = new ModeRow(
            mode, [this, mode] { m_model.selectMode(mode); }, content);
        rows->addWidget(row);
        m_rows.append(row);
    }
    m_stopwatchRow = new StopwatchRow(m_stopwatch, content);
    rows->addWidget(m_stopwatchRow);
    // Takes up the spare height, so the rows stay together at the top.
    rows->addStretch(1);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget() turns it on
    outer->addWidget(scroll);

    connect(&m_model, &PomodoroModel::stateChanged, this, &ModesColumn::sync);
    // Lengths are edited in the settings window.
    for (auto signal :
        {&AppSettings::focusMinutesChanged, &AppSettings::breakMinutesChanged, &AppSettings::longBreakMinutesChanged,
            &AppSettings::quickTimerMinutesChanged, &AppSettings::customTimerMinutesChanged})
        connect(&settings, signal, this, &ModesColumn::sync);
    // elapsedChanged can come often while the stopwatch runs, so it reaches only this row and not
    // sync().
    connect(&m_stopwatch, &StopwatchModel::stateChanged, this, [this] { m_stopwatchRow->sync(); });
    connect(&m_stopwatch, &StopwatchModel::elapsedChanged, this, [this] { m_stopwatchRow->sync(); });
    // Signals report only later changes, so both parts are filled once by hand.
    sync();
    m_stopwatchRow->sync();
}

// The widest row decides, as neither the outer layout nor the row list adds margins. The result
// depends on the lengths now shown, so it can change after a settings edit.
int ModesColumn::neededWidth() const
{
    int needed = m_stopwatchRow->neededWidth();
    for (const ModeRow *row : m_rows)
        needed = std::max(needed, row->neededWidth());
    return needed;
}

void ModesColumn::sync()
{
    const QList<PomodoroModel::Mode> modes = PomodoroModel::allModes();
    // Every row is given its state, which both marks the new mode and clears the old one.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setState(m_model.mode() == modes[i], m_model.minutes(modes[i]));
}

// The row must be from 0 to rowCount() - 1, in the order of allModes(); at() does not handle an
// index outside that range. The same holds for rowSelected() and clickRow().
QString ModesColumn::rowMinutes(int row) const
{
    return m_rows.at(row)->minutesText();
}
bool ModesColumn::rowSelected(int row) const
{
    return m_rows.at(row)->selected();
}
// Goes through the row's own trigger() rather than calling the model, so the row's action is what
// runs.
void ModesColumn::clickRow(int row)
{
    m_rows.at(row)->trigger();
}
QString ModesColumn::stopwatchText() const
{
    return m_stopwatchRow->text();
}
bool ModesColumn::stopwatchRolling() const
{
    return m_stopwatchRow->rolling();
}
bool ModesColumn::stopwatchResetShown() const
{
    return m_stopwatchRow->resetShown();
}
void ModesColumn::clickStopwatch()
{
    m_stopwatchRow->click();
}
// Does not check that the button is showing; stopwatchResetShown() tells that.
void ModesColumn::clickStopwatchReset()
{
    m_stopwatchRow->clickReset();
}
