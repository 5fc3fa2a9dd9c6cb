/*
 * Supplies the building blocks of the settings pages: scrolling pages made of boxed sections,
 * small text and button helpers, and controls tied to AppSettings. A FormPage stacks FormSections,
 * and each section places its rows inside a painted box. SettingBinding joins a control to a key
 * in two directions: watch shows the stored value, and the control's own signal writes it back.
 * Signals are blocked while a stored value is being shown, so the two directions do not feed each
 * other.
 */
#include "settings/ui/settings_form.h"

#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/plain_text.h"
#include "components/window_look.h"
#include "core/app_settings.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The rounded box of a section, painted from the palette. Not a style sheet: one would cut the
// rows inside off the window's palette, so they could not follow it from light to dark.
class FormBox final : public QWidget
{
public:
    explicit FormBox(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("formBox"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.setBrush(palette().color(QPalette::Base));
        // A one-pixel pen is centred on its path, so the rectangle is drawn in by half a pixel. In
        // a box 100 wide the edges run at 0.5 and 99.5, which fills the outermost pixels evenly;
        // at 0 and 100 half the line would be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// The heading label is created even for an empty header and merely hidden. A hidden widget takes
// no room in the layout, yet setLeadIn can still measure its font and height.
FormSection::FormSection(const QString &header, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_header = new QLabel(header, this);
    PlainText::makePlain(m_header);
    QFont f = m_header->font();
    f.setBold(true);
    m_header->setFont(f);
    m_header->setVisible(!header.isEmpty());
    column->addWidget(m_header);

    auto *box = new FormBox(this);
    m_box = new QVBoxLayout(box);
    m_box->setContentsMargins(12, 10, 12, 10);
    m_box->setSpacing(8);
    column->addWidget(box);
}

// Changes spacing and the box's inner margins. The column's top margin is left alone, because it
// belongs to setLeadIn.
void FormSection::setDense(bool dense)
{
    m_column->setSpacing(dense ? 4 : 6);
    m_box->setContentsMargins(12, dense ? 6 : 10, 12, dense ? 6 : 10);
    m_box->setSpacing(dense ? 4 : 8);
}

// Lowers a section without a heading so that its box starts where the middle of a heading's
// capitals would be. With a label 17 high, a line height of 17, an ascent of 13 and capitals 10
// high, that is 0 + 13 - 5 = 8 pixels. False sets the margin back to zero.
void FormSection::setLeadIn(bool leadIn)
{
    const QFontMetricsF fm(m_header->font());
    // A label draws its one line centred in its height: the capitals' middle lies that far down.
    const double capsMiddle = (m_header->sizeHint().height() - fm.height()) / 2 + fm.ascent() - fm.capHeight() / 2;
    m_column->setContentsMargins(0, leadIn ? int(std::lround(capsMiddle)) : 0, 0, 0);
}

// The layout's parent widget is the painted box, which becomes the row's parent and so its owner.
// The same pointer is returned, letting a caller keep the row it has just built.
QWidget *FormSection::addRow(QWidget *row)
{
    row->setParent(m_box->parentWidget());
    m_box->addWidget(row);
    return row;
}

QLabel *FormSection::addCaption(const QString &text)
{
    auto *label = FormKit::caption(text);
    addRow(label);
    return label;
}

// The stretch between them pushes the name to the left edge and the content to the right. Returns
// the whole row, not the content, so hiding the result hides the name as well.
QWidget *FormSection::addLabeledRow(const QString &label, QWidget *content)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, row);
    PlainText::makePlain(name);
    h->addWidget(name);
    h->addStretch(1);
    content->setParent(row);
    h->addWidget(content);
    return addRow(row);
}

FormPage::FormPage(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_sections = new QVBoxLayout(m_content);
    m_sections->setContentsMargins(20, 16, 20, 16);
    m_sections->setSpacing(18);
    // The stretch stays the last item and holds the sections at the top when the page is taller
    // than they are. addSection relies on it, both for its insert position and for recognising the
    // first section.
    m_sections->addStretch(1);
    setWidget(m_content);
}

// Inserts just before the closing stretch: with two sections there are three items, and the new
// one goes to index 2. The page's current density is passed on, so setDense may be called before
// or after sections are added.
FormSection *FormPage::addSection(const QString &header)
{
    auto *section = new FormSection(header, m_content);
    section->setDense(m_dense);
    // The first section of the page: only the stretch is there before it.
    section->setLeadIn(header.isEmpty() && m_sections->count() == 1);
    m_sections->insertWidget(m_sections->count() - 1, section);
    return section;
}

void FormPage::setDense(bool dense)
{
    m_dense = dense;
    // The top margin stays: every page's first heading is at one height, so none jumps as the
    // tabs are switched.
    m_sections->setContentsMargins(20, 16, 20, dense ? 10 : 16);
    m_sections->setSpacing(dense ? 10 : 18);
    // Sections are direct children of the content widget, so the search need not go down into
    // their rows.
    for (FormSection *section : m_content->findChildren<FormSection *>(Qt::FindDirectChildrenOnly))
        section->setDense(dense);
}

// Adding rows or changing texts leaves positions out of date until the layout runs, so it is
// forced to run before y is read. Eight pixels stay free above the section: at y 300 the page
// scrolls to 292, or to the end if that comes first.
void FormPage::scrollToSection(FormSection *section)
{
    m_content->adjustSize();
    if (auto *layout = m_content->layout())
        layout->activate();
    verticalScrollBar()->setValue(std::min(section->y() - 8, verticalScrollBar()->maximum()));
}

namespace FormKit {

// A font sized in points reports a pixel size of -1, so the branch keeps whichever unit the font
// uses. Pixels are rounded and stay at 8 or more: 13 at 0.85 gives 11.05, hence 11. Points stay at
// 6 or more: 10 at 0.5 gives 6.
QFont scaled(QFont f, double factor)
{
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(8, int(f.pixelSize() * factor + 0.5)));
    else
        f.setPointSizeF(std::max(6.0, f.pointSizeF() * factor));
    return f;
}

void makeCaption(QLabel *label)
{
    // Captions carry error texts, which may quote names from outside (a path, a file's name).
    PlainText::makePlain(label);
    label->setFont(NotchTheme::caption());
    // The window's secondary text. A role rather than a colour: it follows the window from light
    // to dark, and inside a list (whose Base ground makes a label draw with Text) it still holds.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    makeCaption(label);
    return label;
}

// Captions draw with the PlaceholderText role, so that is the role to turn red; changing
// WindowText would have no effect. Starts hidden, until setErrorText gives it a text.
QLabel *errorCaption(QWidget *parent)
{
    auto *label = caption(QString(), parent);
    QPalette p = label->palette();
    p.setColor(QPalette::PlaceholderText, QColor(0xd0, 0x2b, 0x2b));
    label->setPalette(p);
    label->hide();
    return label;
}

// Give the label its parent first: a text makes it visible, and a label without a parent would
// then open as a window.
void setErrorText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

QWidget *titleBlurb(const QString &symbol, const QString &title, const QString &blurb, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    if (!symbol.isEmpty()) {
        auto *icon = new QLabel(w);
        icon->setObjectName(QStringLiteral("symbol"));
        icon->setFixedWidth(18);
        // A pixmap has its colour fixed when it is made, so the icon is drawn again on a palette
        // change; otherwise it would keep the old ink on the new ground.
        WindowLook::onPaletteChange(icon, [icon, symbol] {
            icon->setPixmap(
                Icons::pixmap(symbol, 16, icon->palette().color(QPalette::WindowText), icon->devicePixelRatioF()));
        });
        icon->setAlignment(Qt::AlignCenter);
        h->addWidget(icon, 0, Qt::AlignVCenter);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new QLabel(title, w);
    PlainText::makePlain(titleLabel);
    titleLabel->setObjectName(QStringLiteral("title"));
    texts->addWidget(titleLabel);
    if (!blurb.isEmpty()) {
        auto *blurbLabel = caption(blurb, w);
        blurbLabel->setObjectName(QStringLiteral("blurb"));
        texts->addWidget(blurbLabel);
    }
    h->addLayout(texts, 1);
    return w;
}

QToolButton *symbolButton(const QString &symbol, const QString &tooltip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(tooltip);
    WindowLook::onPaletteChange(b,
        [b, symbol] { b->setIcon(QIcon(Icons::pixmap(symbol, 14, b->palette().color(QPalette::ButtonText), 2.0))); });
    return b;
}

} // namespace FormKit

namespace {
// Shared by the size hint, the title's position and the chevron's rectangle, so that what is
// painted fits the size that is asked for.
constexpr int kPullDownPadding = 6;
constexpr int kPullDownGap = 4;
constexpr double kChevronSide = 12;
} // namespace

PullDownButton::PullDownButton(const QString &text, QWidget *parent)
    : QToolButton(parent)
{
    setText(text);
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

int PullDownButton::textLeft() const
{
    return kPullDownPadding;
}

// Padding, title, gap, chevron and padding again: a title 50 wide asks for 6 + 50 + 4 + 12 + 6 =
// 78. The height is the taller of text line and chevron, plus 8.
QSize PullDownButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {kPullDownPadding + fm.horizontalAdvance(text()) + kPullDownGap + int(std::ceil(kChevronSide))
            + kPullDownPadding,
        std::max(fm.height(), int(std::ceil(kChevronSide))) + 8};
}

// With a height of 25, a line height of 17, an ascent of 13 and capitals 10 high, the baseline
// lies at 17 and the capitals' middle at 12, so the chevron's top is at 6.
QRectF PullDownButton::indicatorRect() const
{
    const QFontMetricsF fm(font());
    // The title's line is centred in the button; the chevron's middle on its capitals' middle.
    const double baseline = (height() - fm.height()) / 2 + fm.ascent();
    const double middle = baseline - fm.capHeight() / 2;
    const double left = textLeft() + fm.horizontalAdvance(text()) + kPullDownGap;
    return {left, middle - kChevronSide / 2, kChevronSide, kChevronSide};
}

// Paints the whole button without calling the base class. The title's baseline uses the same
// formula as indicatorRect; change both together, or the chevron drifts from the text.
void PullDownButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The borderless look: a panel only under the pointer, pressed, or while the menu is open.
    if (isEnabled() && (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On)))
        style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, this);
    // An enabled button takes the Active colours even in a window without focus, so its title does
    // not change when the focus moves.
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const QFontMetricsF fm(font());
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QPointF(textLeft(), (height() - fm.height()) / 2 + fm.ascent()), text());
    Icons::paint(p, indicatorRect(), QStringLiteral("chevron.down"), kChevronSide, ink);
}

// Starts at the minimum and emits nothing while being built. The label function is called right
// away by refresh, so it must not be empty, and the minimum must not exceed the maximum.
Stepper::Stepper(qint64 minimum, qint64 maximum, qint64 step, std::function<QString(qint64)> label, QWidget *parent)
    : QWidget(parent)
    , m_min(minimum)
    , m_max(maximum)
    , m_step(step)
    , m_value(minimum)
    , m_format(std::move(label))
{
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    m_label = new QLabel(this);
    PlainText::makePlain(m_label);
    h->addWidget(m_label, 1);
    m_down = new QToolButton(this);
    m_down->setText(QStringLiteral("−"));
    m_down->setToolTip(QStringLiteral("Decrease"));
    m_up = new QToolButton(this);
    m_up->setText(QStringLiteral("+"));
    m_up->setToolTip(QStringLiteral("Increase"));
    for (QToolButton *b : {m_down, m_up}) {
        b->setFixedSize(24, 22);
        h->addWidget(b);
    }
    connect(m_down, &QToolButton::clicked, this, &Stepper::stepDown);
    connect(m_up, &QToolButton::clicked, this, &Stepper::stepUp);
    refresh();
}

// Out-of-range values are clamped: with a range of 5 to 60, 90 becomes 60. The signal goes out
// only when the value really changes, and after label and buttons are up to date.
void Stepper::setValue(qint64 value)
{
    value = std::clamp(value, m_min, m_max);
    if (value == m_value) {
        refresh();
        return;
    }
    m_value = value;
    refresh();
    emit valueChanged(m_value);
}

void Stepper::stepUp()
{
    // A step never leaves the range: at the top it does nothing.
    if (m_value + m_step <= m_max)
        setValue(m_value + m_step);
}

// A step that would pass the minimum is dropped, not shortened: at 7, with a step of 5 and a
// minimum of 5, the value stays 7. refresh disables the button under the same condition.
void Stepper::stepDown()
{
    if (m_value - m_step >= m_min)
        setValue(m_value - m_step);
}

void Stepper::refresh()
{
    m_label->setText(m_format(m_value));
    m_down->setEnabled(m_value - m_step >= m_min);
    m_up->setEnabled(m_value + m_step <= m_max);
}

namespace SettingBinding {

// Shows the value once before connecting, as the function is moved into the connection afterwards.
// On a change the value is read from the store again, since the signal carries just the key. The
// connection ends with the context object, so that object should live no longer than the widgets
// the function touches.
void watch(QObject *context, AppSettings &settings, const QString &key, std::function<void(const QVariant &)> show)
{
    show(settings.value(key));
    QObject::connect(&settings, &AppSettings::settingChanged, context,
        [&settings, key, show = std::move(show)](const QString &changed) {
            if (changed == key)
                show(settings.value(key));
        });
}

// The key doubles as the object name, by which the box can be found. Showing a stored value is
// done with signals blocked, so that it does not count as a click and write to the store again.
QCheckBox *toggle(AppSettings &settings, const QString &key, const QString &text, QWidget *parent)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(key);
    watch(box, settings, key, [box](const QVariant &v) {
        const QSignalBlocker block(box);
        box->setChecked(v.toBool());
    });
    QObject::connect(box, &QCheckBox::toggled, box, [&settings, key, box](bool on) {
        settings.setValue(key, on);
        // The store may refuse or correct the value (a failed login item): show what it holds.
        const QSignalBlocker block(box);
        box->setChecked(settings.value(key).toBool());
    });
    return box;
}

// A stored value outside the range is shown clamped but not rewritten, because the stepper's
// signals are blocked meanwhile: with a maximum of 60, a stored 90 shows as 60. The store changes
// at the next step taken.
Stepper *stepper(AppSettings &settings, const QString &key, qint64 minimum, qint64 maximum, qint64 step,
    std::function<QString(qint64)> label, QWidget *parent)
{
    auto *s = new Stepper(minimum, maximum, step, std::move(label), parent);
    s->setObjectName(key);
    watch(s, settings, key, [s](const QVariant &v) {
        const QSignalBlocker block(s);
        s->setValue(v.toLongLong());
    });
    QObject::connect(s, &Stepper::valueChanged, s,
        [&settings, key](qint64 value) { settings.setValue(key, QVariant::fromValue(value)); });
    return s;
}

} // namespace SettingBinding
