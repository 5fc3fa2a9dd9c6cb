/*
 * Builds the calculator page and keeps it in step with a CalcSession, which holds the input,
 * result, previous answer and history. Typing goes from the field to the session; the session's
 * signals come back to the refresh methods, which read its current state and repaint labels,
 * buttons and rows. Example chips and history rows also enter text through the session, so the
 * field follows by the same signal path. The widgets must be built before the session is
 * connected, and the first refresh comes after both, because the refresh methods use the widget
 * pointers without checking most of them.
 */
#include "calc/ui/calc_view.h"

#include "calc/calc_session.h"
#include "calc/ui/calc_widgets.h"
#include "components/buttons.h"
#include "components/kit_styles.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "components/wrap_layout.h"
#include "core/notch_state.h"
#include "platform/clipboard/clipboard.h"
#include "platform/clock/clock.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Page metrics.
constexpr double kLeftShare = 0.62;
// Applied on both sides of the divider: as the left column's right margin and as the history
// column's left margin, so the two contents stand 32 pixels apart plus the line.
constexpr int kColumnGap = 16;
constexpr int kLeftSpacing = 10;
constexpr int kBoxSpacing = 6;
constexpr int kBoxPaddingH = 16;
constexpr int kBoxPaddingV = 12;
constexpr int kResultSpacing = 10;
constexpr int kCaptionHeight = 14;
constexpr int kChipSpacing = 6;
constexpr int kChipTopPadding = 2;
constexpr int kHairlinePadding = 2;
constexpr int kHistorySpacing = 8;
constexpr double kFieldFontSize = 22;
constexpr double kResultFontSize = 30;
constexpr double kResultMinimumScale = 0.5;
constexpr double kCopySize = 30;
constexpr double kCopyDisabledOpacity = 0.4;
constexpr double kClearDisabledOpacity = 0.5;
// This one is an alpha in the text colour, while the two disabled opacities above go through
// setOpacity() and fade a whole widget.
constexpr double kErrorResultOpacity = 0.9;
// How long a copy shows the check mark, in milliseconds.
constexpr int kCopiedMs = 1500;

// The label is what the button shows, the text is what a click enters. Both are UTF-8 and are
// converted with fromUtf8, which the arrows and degree signs need.
struct Chip
{
    const char *label;
    const char *text;
};
// Each text opens with a plain number, because insertTemplate() selects the leading digits for the
// user to type over.
constexpr Chip kChips[] = {
    {"USD → INR", "100 usd in inr"},
    {"EUR → USD", "100 eur in usd"},
    {"km → mi", "10 km in mi"},
    {"kg → lb", "70 kg in lb"},
    {"°F → °C", "72 f in c"},
    {"% of", "20% of 150"},
};

// Fades a widget with a graphics effect. At full opacity the effect is removed instead of being
// set to 1, so the widget paints directly again; setGraphicsEffect() deletes the effect it
// replaces, so nothing is left to free. Below 1 an existing effect is reused.
void setOpacity(QWidget *widget, double opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (opacity >= 1.0) {
        if (effect)
            widget->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

// A text line that takes the full width.
TextLine *textLine(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *line = new TextLine(QString(), font, color, parent);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

} // namespace

// The session is a child of the view and is created before any widget, since connectSession() and
// the refresh calls read it. The referenced clock and clipboard are used for as long as the view
// lives, so they must outlast it.
CalcView::CalcView(NotchState &state, DefaultsStore &defaults, RateProvider &rates, Clock &clock, Clipboard &clipboard,
    CalcHistoryStore::Samples samples, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_clock(clock)
    , m_clipboard(clipboard)
    , m_session(new CalcSession(defaults, rates, clock, std::move(samples), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildLeftColumn());
    auto *divider = new QVBoxLayout;
    divider->setContentsMargins(0, kHairlinePadding, 0, kHairlinePadding);
    divider->addWidget(new HairlineV(this));
    row->addLayout(divider);
    row->addWidget(buildHistoryColumn(), 1);
    connectSession();

    // Focus given to the page as a whole lands in the input field.
    setFocusProxy(m_field);
    refreshResult();
    refreshAnswer();
    rebuildHistory();
}

// The input box, the caption, the chips and, at the bottom, the previous answer.
QWidget *CalcView::buildLeftColumn()
{
    // Stored before anything else is built, because buildInputBox() takes m_left as the parent of
    // its box.
    m_left = new QWidget(this);
    auto *left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, kColumnGap, 0);
    left->setSpacing(kLeftSpacing);
    left->addWidget(buildInputBox());
    m_caption = textLine(NotchTheme::caption(), NotchTheme::secondaryLabel(), m_left);
    m_caption->setFixedHeight(kCaptionHeight);
    left->addWidget(m_caption);

    // The chips wrap onto a second line in a narrow panel rather than being cut.
    auto *chips = new WrapLayout(kChipSpacing);
    chips->setContentsMargins(0, kChipTopPadding, 0, 0);
    for (const Chip &chip : kChips) {
        // A copy for the button's callback to capture, as the callback runs long after this loop.
        const QString text = QString::fromUtf8(chip.text);
        auto *button = new ChipButton(
            ButtonLabel {QString::fromUtf8(chip.label), {}}, false, [this, text] { insertTemplate(text); }, m_left);
        m_chips.append(button);
        chips->addWidget(button);
    }
    left->addLayout(chips);
    // Takes up the spare height, which holds the previous answer at the bottom of the column.
    left->addStretch(1);

    m_answer = textLine(NotchTheme::caption(), NotchTheme::tertiaryLabel(), m_left);
    left->addWidget(m_answer);

    return m_left;
}

// The field with the result and its copy button beneath.
QWidget *CalcView::buildInputBox()
{
    auto *box = new CalcInputBox(m_left);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(kBoxPaddingH, kBoxPaddingV, kBoxPaddingH, kBoxPaddingV);
    boxLayout->setSpacing(kBoxSpacing);
    m_field = new QLineEdit(box);
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    m_field->setFont(NotchTheme::font(kFieldFontSize, QFont::Medium));
    QPalette pal = m_field->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, NotchTheme::label());
    pal.setColor(QPalette::PlaceholderText, NotchTheme::tertiaryLabel());
    pal.setColor(QPalette::Highlight, NotchTheme::withOpacity(NotchTheme::blue(), 0.6));
    pal.setColor(QPalette::HighlightedText, NotchTheme::label());
    m_field->setPalette(pal);
    m_field->setTextMargins(0, 0, 0, 0);
    boxLayout->addWidget(m_field);

    auto *resultRow = new QHBoxLayout;
    resultRow->setSpacing(kResultSpacing);
    m_result = textLine(NotchTheme::font(kResultFontSize, QFont::Bold), NotchTheme::label(), box);
    m_result->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_result->setMinimumScale(kResultMinimumScale);
    m_result->setRoll(TextLine::Roll::up);
    m_result->setMonospacedDigits(true);
    resultRow->addWidget(m_result, 1, Qt::AlignBottom);
    m_copy = new CircleIconButton(
        {QStringLiteral("doc.on.doc"), kCopySize, NotchTheme::label(), NotchTheme::surfaceStrong(),
            QStringLiteral("Copy result")},
        [this] { copyResult(); }, box);
    resultRow->addWidget(m_copy, 0, Qt::AlignBottom);
    boxLayout->addLayout(resultRow);

    return box;
}

// Stacks two pages, the empty notice and the scrolling list; rebuildHistory() chooses which one
// shows. Both scroll bars are hidden, but the list can still be scrolled with the wheel.
QWidget *CalcView::buildHistoryColumn()
{
    auto *history = new QWidget(this);
    auto *historyLayout = new QVBoxLayout(history);
    historyLayout->setContentsMargins(kColumnGap, 0, 0, 0);
    historyLayout->setSpacing(kHistorySpacing);
    historyLayout->addWidget(new Eyebrow(QStringLiteral("History"), history));
    m_historyStack = new QStackedWidget(history);
    m_emptyHistory = new EmptyState(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Nothing yet"),
        QStringLiteral("Results you keep show up here"), m_historyStack);
    m_historyStack->addWidget(m_emptyHistory);
    m_historyScroll = new QScrollArea(m_historyStack);
    m_historyScroll->setFrameShape(QFrame::NoFrame);
    m_historyScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_historyScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_historyScroll->setWidgetResizable(true);
    m_historyScroll->viewport()->setAutoFillBackground(false);
    auto *rows = new QWidget;
    rows->setAutoFillBackground(false);
    m_historyRows = new QVBoxLayout(rows);
    m_historyRows->setContentsMargins(0, 0, 0, 0);
    m_historyRows->setSpacing(0);
    // This stretch stays the last item for good. It pushes the rows to the top, and
    // rebuildHistory() counts on it when it clears and inserts.
    m_historyRows->addStretch(1);
    m_historyScroll->setWidget(rows);
    rows->setAutoFillBackground(false); // the scroll area turned it on
    m_historyStack->addWidget(m_historyScroll);
    historyLayout->addWidget(m_historyStack, 1);
    return history;
}

// The header action, and the session's changes shown as they come.
void CalcView::connectSession()
{
    // Header action.
    m_clear = new ChipButton(
        ButtonLabel {QStringLiteral("Clear history"), {}}, false, [this] { m_session->clearHistory(); });
    // The button has no parent at this point, and a shown widget without a parent would open as a
    // window of its own.
    m_clear->hide();
    new PanelHeaderBinding(this, m_state, subtitle, m_clear.data());

    connect(m_field, &QLineEdit::textChanged, m_session, &CalcSession::setInput);
    connect(m_field, &QLineEdit::returnPressed, m_session, &CalcSession::commit);
    connect(m_session, &CalcSession::inputChanged, this, [this](const QString &text) {
        // When the change began in the field the texts already match. Setting the text again would
        // move the cursor to the end in the middle of an edit.
        if (m_field->text() != text)
            m_field->setText(text);
        // The check mark speaks for the result that was copied, so new input takes it away before
        // its time is up.
        setCopied(false);
        refreshResult();
    });
    connect(m_session, &CalcSession::resultChanged, this, &CalcView::refreshResult);
    connect(m_session, &CalcSession::previousChanged, this, &CalcView::refreshAnswer);
    connect(m_session, &CalcSession::historyChanged, this, &CalcView::rebuildHistory);
}

// The button is created without a parent, so the view deletes it itself. If the header has already
// destroyed it, the QPointer reads null and the delete does nothing.
CalcView::~CalcView()
{
    // The header button may live in the panel's header by now.
    delete m_clear.data();
}

// Each time the page appears the user can type at once, without clicking the field.
void CalcView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus();
}

// A hidden page has no use for work the session still has pending, so it is cancelled.
void CalcView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_session->cancelPending();
}

void CalcView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // One pixel is set aside before the share is taken, and the fraction is cut off: a width of
    // 640 gives 639 * 0.62 = 396.18, so 396. The history column has the row's only stretch and
    // takes what remains.
    m_left->setFixedWidth(int((width() - 1) * kLeftShare));
}

// Enters an example through the session, which brings it to the field by way of inputChanged. The
// selection is made last because setText() on the field would drop it.
void CalcView::insertTemplate(const QString &text)
{
    m_session->setInput(text);
    m_field->setFocus();
    // Select the example's leading number, so typing replaces it.
    qsizetype n = 0;
    while (n < text.size() && (text[n].isNumber() || text[n] == u'.'))
        ++n;
    // For "20% of 150" the scan stops at the percent sign with n = 2, so "20" is selected. A text
    // without a leading number would give a length of 0 and select nothing.
    m_field->setSelection(0, int(n));
}

// Redraws everything that depends on the current result: its text, the caption and the copy
// button. An absent result counts as no error and uses the normal colours, but leaves the copy
// button disabled.
void CalcView::refreshResult()
{
    const auto &result = m_session->result();
    const bool error = result && result->isError();
    m_result->setText(m_session->resultText());
    m_result->setColor(
        error ? NotchTheme::withOpacity(NotchTheme::negative(), kErrorResultOpacity) : NotchTheme::label());
    m_caption->setText(m_session->detailText());
    m_caption->setColor(error ? NotchTheme::negative() : NotchTheme::secondaryLabel());
    const bool copyable = canCopy();
    m_copy->setEnabled(copyable);
    setOpacity(m_copy, copyable ? 1.0 : kCopyDisabledOpacity);
}

void CalcView::refreshAnswer()
{
    m_answer->setText(m_session->answerText());
    // Hidden rather than left blank when there is no previous answer, so the layout gives the line
    // no space.
    m_answer->setVisible(m_session->previous().has_value());
}

// Throws away all rows and makes them anew from the session's history, in the order the session
// keeps it. It also runs once from the constructor, to show the history present at the start.
void CalcView::rebuildHistory()
{
    // Stops at one item, the closing stretch. takeAt() hands over only the layout item, so the row
    // widget and the item are deleted separately, the widget first because it is reached through
    // the item.
    while (m_historyRows->count() > 1) {
        QLayoutItem *item = m_historyRows->takeAt(0);
        delete item->widget();
        delete item;
    }
    const auto &entries = m_session->history();
    int index = 0;
    for (const CalcEntry &entry : entries) {
        // The callbacks capture copies of the strings, not the entry, so they do not depend on the
        // session's list staying as it is.
        auto *rowWidget = new CalcHistoryRow(
            entry,
            [this, expression = entry.expression] {
                m_session->setInput(expression);
                m_field->setFocus();
            },
            [this, display = entry.display] { m_clipboard.setText(display); });
        // Inserting at a rising index keeps the rows in order and ahead of the stretch.
        m_historyRows->insertWidget(index++, rowWidget);
    }
    m_historyStack->setCurrentWidget(entries.isEmpty() ? m_emptyHistory : static_cast<QWidget *>(m_historyScroll));
    // Null once the button has been destroyed elsewhere, for instance together with a header that
    // took it over.
    if (m_clear) {
        m_clear->setEnabled(!entries.isEmpty());
        setOpacity(m_clear, entries.isEmpty() ? kClearDisabledOpacity : 1.0);
    }
}

void CalcView::copyResult()
{
    // This also guards the dereference of the result below, since the method is public and can be
    // called without the button.
    if (!canCopy())
        return;
    // Copies the result's display string from the session, not the text read back from the label.
    m_clipboard.setText(m_session->result()->display);
    setCopied(true);
    // Each copy resets the mark on its own; the first to fire clears it.
    ClockTimer *reset = m_clock.createTimer(this);
    reset->setSingleShot(true);
    connect(reset, &ClockTimer::timeout, this, [this, reset] {
        setCopied(false);
        // Deleted later because the timer is still inside its own timeout signal here.
        reset->deleteLater();
    });
    // With copies at 0 and 1000 ms, the first timer clears the mark at 1500 ms; the second fires
    // at 2500 ms and finds nothing to change.
    reset->start(kCopiedMs);
}

// The flag and the icon change together here and nowhere else, so an unchanged flag means the icon
// is already right.
void CalcView::setCopied(bool copied)
{
    if (copied == m_copied)
        return;
    m_copied = copied;
    m_copy->setSystemName(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
}

QString CalcView::shownResult() const
{
    return m_result->text();
}

QString CalcView::shownCaption() const
{
    return m_caption->text();
}

// Gives an empty string while the line is hidden. Visibility is asked relative to the view, so the
// answer is right even when the view itself is not on screen.
QString CalcView::shownAnswer() const
{
    return m_answer->isVisibleTo(const_cast<CalcView *>(this)) ? m_answer->text() : QString();
}

// An error result or a missing one has no value to copy. The button state and copyResult() both go
// by this test.
bool CalcView::canCopy() const
{
    const auto &result = m_session->result();
    return result && result->value.has_value();
}

// Reads the icon name back from the button, so the name must match the one setCopied() sets.
bool CalcView::showsCheckmark() const
{
    return m_copy->systemName() == u"checkmark";
}

bool CalcView::showsEmptyHistory() const
{
    return m_historyStack->currentWidget() == m_emptyHistory;
}

QList<CalcHistoryRow *> CalcView::historyRows() const
{
    QList<CalcHistoryRow *> rows;
    for (int i = 0; i < m_historyRows->count(); ++i) {
        // The closing stretch has no widget; the cast then yields null and the item is passed
        // over.
        if (auto *row = qobject_cast<CalcHistoryRow *>(m_historyRows->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}
