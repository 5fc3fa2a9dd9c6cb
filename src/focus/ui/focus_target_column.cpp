/*
 * Lists what the focus timer can be attached to and lets one entry be selected. The column asks
 * its sources for candidates, keeps one row for each and shows an empty state when there are none.
 * A press on a row only tells the model; the model's stateChanged then brings the new selection
 * back to the rows through syncSelection(). Sources announcing a change, the model's session
 * count, a minute timer and showing the column all lead to rebuild(), which replaces the rows only
 * if the candidates differ. The timer runs only between showEvent() and hideEvent().
 */
#include "focus/ui/focus_target_column.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/prompts.h"
#include "components/text_line.h"
#include "focus/pomodoro_model.h"
#include "focus/ui/focus_painters.h"
#include "platform/clock/clock.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace FocusUi {

class SectionHeader final : public QWidget
{
public:
    using QWidget::QWidget;
    // The text is painted, not laid out, so a layout can learn the heading's size only from here.
    [[nodiscard]] QSize sizeHint() const override { return {120, 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        FocusPaint::text(p, rect(), QStringLiteral("Focus Target"), NotchTheme::sectionTitle(), NotchTheme::label());
    }
};

// The line under the heading, with 4 points below it; a narrow column takes it onto a second
// line rather than cut it.
class Caption final : public QWidget
{
public:
    explicit Caption(QWidget *parent)
        : QWidget(parent)
    {
        auto *line = new TextLine(QStringLiteral("Attach this timer to today's schedule."), NotchTheme::caption(),
            NotchTheme::secondaryLabel());
        line->setMaxLines(2);
        // With the Ignored policy the sentence's full width no longer sets a least width for the
        // column, and the line wraps into what it gets. Starting from the line's own policy keeps
        // its vertical behaviour.
        QSizePolicy policy = line->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        line->setSizePolicy(policy);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 4);
        layout->addWidget(line);
    }
};

// One candidate: icon, texts and the Select / Selected chip. Where the chip's word would leave
// the title fewer than kLeastTitle characters, the chip shows its round check alone and the title
// takes the room: a name reads by its first words, a chip by its place and its check.
class CandidateRow final : public QWidget
{
public:
    static constexpr int kLeastTitle = 12;

    CandidateRow(FocusTarget target, std::function<void(bool selected)> onClick, QWidget *parent)
        : QWidget(parent)
        , m_target(std::move(target))
    {
        setFixedHeight(44);
        // An event, reminder or task described on two lines, each cut to its line beside the chip.
        LayoutMarks::allowElision(this, {QStringLiteral("title"), QStringLiteral("subtitle")});
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(44, 0, kRightMargin, 0);
        // The title and subtitle are painted by the row itself; the stretch holds their place and
        // pushes the chips to the right edge.
        layout->addStretch(1);
        // The flag handed to onClick is the state before the press: "Select" reports false,
        // "Selected" reports true.
        m_select = new ProminentChip(
            chipLabel(false, false), [onClick] { onClick(false); }, this);
        m_selected = new ChipButton(
            chipLabel(true, false), false, [onClick] { onClick(true); }, this);
        // Both widths are taken while the chips still carry their words. fitChip() must decide by
        // these and not by the present size hints: a narrow chip leaves more room, so the title
        // would seem to fit, the word would come back, and the row would flip at each call.
        m_selectWidth = m_select->sizeHint().width();
        m_selectedWidth = m_selected->sizeHint().width();
        for (CapsuleButton *chip : {static_cast<CapsuleButton *>(m_select), static_cast<CapsuleButton *>(m_selected)}) {
            // Taken now because the narrow label has no text to name the chip by.
            chip->setToolTip(chip->label().text);
            chip->setAccessibleName(chip->label().text);
        }
        layout->addWidget(m_select);
        layout->addWidget(m_selected);
        m_selected->hide();
    }
    void setSelected(bool selected)
    {
        if (selected == m_isSelected)
            return;
        m_isSelected = selected;
        m_select->setVisible(!selected);
        m_selected->setVisible(selected);
        // The two words differ in width, so a title that fits beside one chip may not fit beside
        // the other. m_isSelected has to be set before this call, which picks the width by it.
        fitChip();
        update();
    }
    [[nodiscard]] QString buttonText() const
    {
        return m_isSelected ? QStringLiteral("Selected") : QStringLiteral("Select");
    }
    void click() { m_isSelected ? m_selected->trigger() : m_select->trigger(); }
    // Whether the chip shows its word, or its check alone.
    [[nodiscard]] bool chipHasWord() const { return !m_narrow; }
    // The title as drawn at the present width.
    [[nodiscard]] QString shownTitle() const
    {
        return QFontMetricsF(FocusPaint::titleFont())
            .elidedText(m_target.title, Qt::ElideRight, titleRoom(chipWidth()));
    }
    [[nodiscard]] QString shownSubtitle() const
    {
        return FocusPaint::fitSubtitle(m_target.subtitle, titleRoom(chipWidth())).text;
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        fitChip();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        FocusPaint::rowBackground(p, rect(), m_isSelected, false, true);
        // In the row's 44 points the circle of 28 lies from 8 to 36, both across and down, which
        // leaves 10 before the text at kTextLeft.
        const QRectF circle(8, (height() - 28) / 2.0, 28, 28);
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::surface());
        p.drawEllipse(circle);
        Icons::paint(p, circle, m_target.icon, 12, m_isSelected ? NotchTheme::gold() : NotchTheme::label());
        // No minimum scale is passed, so the subtitle keeps its size and loses words instead;
        // shownSubtitle() fits it with the same default and room and so gives the same text.
        FocusPaint::titleSubtitle(
            p, QRectF(kTextLeft, 0, titleRoom(chipWidth()), height()), m_target.title, m_target.subtitle);
    }

private:
    static constexpr int kTextLeft = 46;
    static constexpr int kRightMargin = 8;
    static constexpr int kChipGap = 6;

    static ButtonLabel chipLabel(bool selected, bool narrow)
    {
        if (narrow)
            return {QString(), selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("checkmark.circle")};
        return {selected ? QStringLiteral("Selected") : QStringLiteral("Select"), QString()};
    }
    [[nodiscard]] CapsuleButton *chip() const
    {
        // Chosen by state and not by visibility, since isVisible() is false for both chips while
        // the window is hidden.
        return m_isSelected ? static_cast<CapsuleButton *>(m_selected) : m_select;
    }
    // The chip's width as the row lays it out now.
    [[nodiscard]] int chipWidth() const { return chip()->sizeHint().width(); }
    // The room the title and subtitle take beside a chip that wide.
    [[nodiscard]] double titleRoom(int chip) const
    {
        // A row 300 wide with a chip of 70 leaves 300 - 8 - 70 - 6 - 46 = 170; a row too narrow
        // for its chip gives 0, not a negative width.
        return std::max(0, width() - kRightMargin - chip - kChipGap - kTextLeft);
    }
    // Decides between word and check from the room the title would have beside the chip with its
    // word. "Quarterly review" cut to "Quarterly r…" keeps 11 characters, fewer than 12, so the
    // chip goes narrow; "Quarterly re…" keeps 12 and the word stays. A title that fits uncut keeps
    // the word however short it is. The std::min() covers an elided text that came back empty,
    // from which no character can be chopped.
    void fitChip()
    {
        const QFontMetricsF fm(FocusPaint::titleFont());
        const QString withWord
            = fm.elidedText(m_target.title, Qt::ElideRight, titleRoom(m_isSelected ? m_selectedWidth : m_selectWidth));
        const bool cut = withWord != m_target.title;
        // What is kept of a cut title, without its "…".
        const bool narrow
            = cut && withWord.chopped(std::min<qsizetype>(1, withWord.size())).trimmed().size() < kLeastTitle;
        if (narrow == m_narrow)
            return;
        m_narrow = narrow;
        // m_narrow stands for both chips, so the hidden one is relabelled too and is right when
        // setSelected() swaps them.
        m_select->setLabel(chipLabel(false, narrow));
        m_selected->setLabel(chipLabel(true, narrow));
        update();
    }

    FocusTarget m_target;
    ProminentChip *m_select = nullptr;
    ChipButton *m_selected = nullptr;
    int m_selectWidth = 0;
    int m_selectedWidth = 0;
    bool m_isSelected = false;
    bool m_narrow = false;
};

} // namespace FocusUi

using namespace FocusUi;

FocusTargetColumn::FocusTargetColumn(
    PomodoroModel &model, Clock &clock, QList<FocusTargetSource *> sources, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_clock(clock)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->addWidget(new SectionHeader(this), 1);
    auto *refresh = new CircleIconButton(
        {QStringLiteral("arrow.clockwise"), 28, NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Refresh")},
        [this] {
            // This only asks the sources to refresh; the rows follow when a source emits
            // changed().
            for (const auto &s : std::as_const(m_sources))
                if (s)
                    s->refresh();
        },
        this);
    refresh->setObjectName(QStringLiteral("refresh"));
    header->addWidget(refresh);
    column->addLayout(header);
    column->addWidget(new Caption(this));

    m_empty = new EmptyState(KitStyle::columnEmptyState(), QStringLiteral("scope"), QStringLiteral("Nothing scheduled"),
        QStringLiteral("Add an event, reminder or task"), this);
    column->addWidget(m_empty, 1);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list follows the viewport's width, so a resized column reaches each row's resizeEvent()
    // and its chip is fitted anew.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    // This stretch stays the last item and keeps a short list at the top; rebuild() inserts rows
    // in front of it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false); // setWidget() turns it on
    column->addWidget(m_scroll, 1);

    m_minuteTimer = m_clock.createTimer(this);
    m_minuteTimer->setSingleShot(false);
    m_minuteTimer->setInterval(60 * 1000);
    connect(m_minuteTimer, &ClockTimer::timeout, this, &FocusTargetColumn::rebuild);
    connect(&m_model, &PomodoroModel::stateChanged, this, &FocusTargetColumn::syncSelection);
    // The day's count refreshing at midnight marks a day change too.
    connect(&m_model, &PomodoroModel::sessionsChanged, this, &FocusTargetColumn::rebuild);
    // Comes last because it runs rebuild(), which needs the list, its layout and the empty state
    // to exist.
    setSources(std::move(sources));
}

void FocusTargetColumn::setSources(QList<FocusTargetSource *> sources)
{
    // Without this a dropped source would go on causing rebuilds, and one present in both lists
    // would be connected twice and rebuild twice for each change.
    for (const auto &s : std::as_const(m_sources))
        if (s)
            disconnect(s, nullptr, this, nullptr);
    m_sources.clear();
    for (FocusTargetSource *s : sources) {
        m_sources.append(s);
        connect(s, &FocusTargetSource::changed, this, &FocusTargetColumn::rebuild);
    }
    rebuild();
}

void FocusTargetColumn::rebuild()
{
    ++m_rebuilds;
    QList<FocusCandidate> next;
    // One reading of the clock serves all sources, so their candidates are judged at the same
    // moment.
    const QDateTime now = m_clock.now();
    for (const auto &s : std::as_const(m_sources))
        if (s)
            next += s->candidates(now);
    // Equal lists keep their row widgets, so a minute tick that changes nothing doesn't recreate
    // them. The order counts: the same candidates in another order make new rows.
    if (next != m_candidates || m_rows.size() != next.size()) {
        m_candidates = std::move(next);
        qDeleteAll(m_rows);
        m_rows.clear();
        for (const FocusCandidate &c : std::as_const(m_candidates)) {
            const FocusTarget target = c.target;
            // Pressing the selected row clears the model's target, pressing another sets it. The
            // lambda holds its own copy of the target, as c refers into a list that the next
            // rebuild may replace.
            auto *row = new CandidateRow(
                target,
                [this, target](
                    bool selected) { m_model.setFocusTarget(selected ? std::nullopt : std::optional(target)); },
                m_list);
            // Index count() - 1 is just before the closing stretch, so rows keep the order of the
            // candidates.
            m_listLayout->insertWidget(m_listLayout->count() - 1, row);
            m_rows.append(row);
        }
    }
    const bool empty = m_candidates.isEmpty();
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
    // Needed after each rebuild, since new rows start out unselected.
    syncSelection();
}

void FocusTargetColumn::syncSelection()
{
    const auto &target = m_model.focusTarget();
    // Rows and candidates share their indexes. With no target, or one that is not among the
    // candidates, every row ends up unselected.
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(target && *target == m_candidates[i].target);
}

void FocusTargetColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // No ticks come while the column is hidden, so the list may be out of date by now; waiting for
    // the timer would show it so for another minute.
    rebuild();
    m_minuteTimer->start();
}

void FocusTargetColumn::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_minuteTimer->stop();
}

bool FocusTargetColumn::showsEmptyState() const
{
    // isVisibleTo() leaves the column's own visibility out, so the answer holds before the window
    // is shown.
    return m_empty->isVisibleTo(this);
}
QString FocusTargetColumn::rowButtonText(int i) const
{
    // Here and in the row calls below, i must be a valid row index, and a rebuild may change which
    // candidate it stands for.
    return m_rows.at(i)->buttonText();
}
bool FocusTargetColumn::rowChipHasWord(int i) const
{
    return m_rows.at(i)->chipHasWord();
}
QString FocusTargetColumn::rowShownTitle(int i) const
{
    return m_rows.at(i)->shownTitle();
}
QString FocusTargetColumn::rowShownSubtitle(int i) const
{
    return m_rows.at(i)->shownSubtitle();
}
void FocusTargetColumn::clickRow(int i)
{
    m_rows.at(i)->click();
}
void FocusTargetColumn::clickRefresh()
{
    // Found by the object name set in the constructor; the two strings have to match, or the call
    // does nothing.
    if (auto *b = findChild<CircleIconButton *>(QStringLiteral("refresh")))
        b->trigger();
}
