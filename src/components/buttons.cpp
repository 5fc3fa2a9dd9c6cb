/*
 * Draws labels of text and symbols, and the buttons that carry them, with springs for press, hover
 * and selection. A state change reaches onStateChanged(), which gives a spring a new target; the
 * spring asks for repaints while it moves, and paintEvent() derives scale, opacity and colours
 * from its value at that moment. ButtonLabelPainter serves both the size hints and the painting,
 * so a label is measured by the same rules it is drawn with. Setters that can alter the size also
 * call updateGeometry(); those for colour just repaint.
 */
#include "components/buttons.h"

#include "components/icons.h"
#include "components/layout_marks.h"
#include "components/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// A symbol beside text reads at the size of the text's capitals plus a little.
constexpr double kSymbolPerFontPixel = 1.15;
// A chevron after the text is a size smaller than a leading symbol.
constexpr double kTrailingSymbolScale = 0.8;

// t is not clamped, so a value outside 0 to 1 carries on past the ends.
double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

// Rounds up so that a fraction of a pixel is not cut off: 41.2 by 17 becomes 42 by 17.
QSize ceilSize(const QSizeF &s)
{
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}
} // namespace

// Label and font are held by reference and must outlive the painter; the buttons here build it as
// a temporary from their own members.
ButtonLabelPainter::ButtonLabelPainter(const ButtonLabel &label, const QFont &font, double iconSpacing)
    : m_label(label)
    , m_font(font)
    , m_iconSpacing(iconSpacing)
{ }

// The font must be sized in pixels, as pixelSize() is -1 for one set in points. A 20 pixel font
// gives a side of 23.
double ButtonLabelPainter::symbolSide() const
{
    return m_font.pixelSize() * kSymbolPerFontPixel;
}

// Has to follow the same digit mode as paint(), or the room reserved would not match the text
// drawn.
double ButtonLabelPainter::textWidth() const
{
    const QFontMetricsF fm(m_font);
    return m_label.monospacedDigits ? tabularLayout(m_label.text, fm).width : fm.horizontalAdvance(m_label.text);
}

double ButtonLabelPainter::trailingSide() const
{
    return symbolSide() * kTrailingSymbolScale;
}

// A gap is added just where a part already stands before the next one. With a 20 pixel font, a
// spacing of 4 and a text 50 wide, all three parts take 23 + 4 + 50 + 4 + 18.4 = 99.4.
QSizeF ButtonLabelPainter::size() const
{
    const QFontMetricsF fm(m_font);
    double width = 0;
    double height = fm.height();
    if (!m_label.symbol.isEmpty()) {
        width += symbolSide();
        height = std::max(height, symbolSide());
    }
    if (!m_label.text.isEmpty()) {
        if (width > 0)
            width += m_iconSpacing;
        width += textWidth();
    }
    if (!m_label.trailingSymbol.isEmpty()) {
        if (width > 0)
            width += m_iconSpacing;
        width += trailingSide();
    }
    return {width, height};
}

void ButtonLabelPainter::paint(QPainter &p, const QRectF &rect, const QColor &color) const
{
    const QSizeF content = size();
    // Only a text gives way; symbols squeezed into less room are drawn cut at the edges.
    if (m_label.text.isEmpty() && content.width() > rect.width() + 0.5)
        LayoutMarks::noteElided(p.device(), QStringLiteral("symbol"));
    double x = m_label.spread ? rect.left() : rect.center().x() - content.width() / 2;
    if (!m_label.symbol.isEmpty()) {
        const double side = symbolSide();
        Icons::paint(p, QRectF(x, rect.center().y() - side / 2, side, side), m_label.symbol, side, color);
        x += side + m_iconSpacing;
    }
    // Set aside before the text gets its room, so that a long text is cut instead of running under
    // the trailing symbol.
    const double trailing = m_label.trailingSymbol.isEmpty() ? 0 : trailingSide() + m_iconSpacing;
    if (!m_label.text.isEmpty()) {
        p.setFont(m_font);
        p.setPen(color);
        const QFontMetricsF fm(m_font);
        const double room = std::max(0.0, rect.right() - trailing - x);
        // The half pixel absorbs rounding, so a text that just fits is not cut. Equal-width digits
        // are used when the whole text fits; otherwise it is drawn as plain text with an ellipsis.
        if (m_label.monospacedDigits && textWidth() <= room + 0.5) {
            // The y passed is the baseline. In a rectangle 30 high, a font 20 high with ascent 15
            // lands at 5 + 15 = 20 from the top.
            drawTabular(p, x, rect.top() + (rect.height() - fm.height()) / 2 + fm.ascent(), m_label.text,
                tabularLayout(m_label.text, fm));
        } else {
            p.drawText(QRectF(x, rect.top(), room, rect.height()),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                LayoutMarks::elided(p.device(), m_label.text, fm, Qt::ElideRight, room + 0.5));
        }
        x += std::min(room, textWidth());
    }
    if (!m_label.trailingSymbol.isEmpty()) {
        const double side = trailingSide();
        if (m_label.spread)
            x = rect.right() - side;
        else if (!m_label.text.isEmpty() || !m_label.symbol.isEmpty())
            x += m_iconSpacing;
        Icons::paint(p, QRectF(x, rect.center().y() - side / 2, side, side), m_label.trailingSymbol, side,
            m_label.trailingColor.value_or(color));
    }
}

// --- PressFeedback

PressFeedback::PressFeedback(QWidget *widget, const KitStyle::Pressable &st)
    : m_st(st)
    , m_press(st.spring, 0, [widget] { widget->update(); })
{ }

// Only the target changes, so a release in mid-press turns back from wherever the spring is.
void PressFeedback::setPressed(bool pressed)
{
    m_press.setTarget(pressed ? 1 : 0);
}

// With a pressed scale of 0.94, a spring halfway gives 0.97.
double PressFeedback::scale() const
{
    return lerp(1.0, m_st.pressedScale, m_press.value());
}

double PressFeedback::opacity() const
{
    return lerp(1.0, m_st.pressedOpacity, m_press.value());
}

// Must come before the drawing it should affect, and stays in force as the painter is not
// restored. Moving the centre to the origin around the scaling keeps it in place: at 0.94 in a
// width of 100, the left edge goes from 0 to 3. The opacity multiplies what the painter already
// has.
void PressFeedback::apply(QPainter &p, const QRectF &rect) const
{
    const double s = scale();
    p.translate(rect.center());
    p.scale(s, s);
    p.translate(-rect.center());
    p.setOpacity(p.opacity() * opacity());
}

// --- PressableButton

PressableButton::PressableButton(
    ButtonLabel label, QFont font, QColor color, std::function<void()> action, QWidget *parent)
    : InteractiveWidget(parent)
    , m_st(KitStyle::pressable())
    , m_label(std::move(label))
    , m_font(std::move(font))
    , m_color(std::move(color))
    , m_press(this, m_st)
{
    setAction(std::move(action));
    setCursor(Qt::PointingHandCursor);
}

void PressableButton::setLabel(ButtonLabel label)
{
    m_label = std::move(label);
    updateGeometry();
    update();
}

void PressableButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize PressableButton::sizeHint() const
{
    return ceilSize(ButtonLabelPainter(m_label, m_font, m_st.iconSpacing).size());
}

QSize PressableButton::minimumSizeHint() const
{
    // QWidget's own hint is invalid without a layout inside, which sets no lower bound and lets a
    // text shrink.
    return m_label.text.isEmpty() ? sizeHint() : QWidget::minimumSizeHint();
}

double PressableButton::contentScale() const
{
    return m_press.scale();
}

double PressableButton::contentOpacity() const
{
    return m_press.opacity();
}

void PressableButton::onStateChanged(State was)
{
    // Compares the Down flag alone, so a hover change does not retarget the press spring.
    if ((was & StateFlag::Down) != (state() & StateFlag::Down))
        m_press.setPressed(isDown());
    update();
}

void PressableButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    m_press.apply(p, r);
    ButtonLabelPainter(m_label, m_font, m_st.iconSpacing).paint(p, r, m_color);
}

// --- CapsuleButton

CapsuleButton::CapsuleButton(
    const KitStyle::CapsuleButton &st, ButtonLabel label, std::function<void()> action, QWidget *parent)
    : InteractiveWidget(parent)
    , m_st(st)
    , m_label(std::move(label))
    , m_press(st.spring, 0, [this] { update(); })
    , m_over(st.spring, 0, [this] { update(); })
    , m_selection(st.spring, 0, [this] { update(); })
{
    setAction(std::move(action));
    setCursor(Qt::PointingHandCursor);
    syncSizePolicy();
}

void CapsuleButton::setLabel(ButtonLabel label)
{
    m_label = std::move(label);
    // The new label may differ in spread, so the policy is renewed before the layout is told to
    // measure again.
    syncSizePolicy();
    updateGeometry();
    update();
}

void CapsuleButton::syncSizePolicy()
{
    // A spread label takes the width its layout gives it.
    setSizePolicy(m_label.spread ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CapsuleButton::sizeHint() const
{
    const QSizeF content = ButtonLabelPainter(m_label, m_st.font, m_st.iconSpacing).size();
    // Padding counts on both sides: content 60.4 by 20 with paddings 12 and 6 gives 84.4 by 32,
    // rounded up to 85 by 32.
    return ceilSize({content.width() + 2 * m_st.paddingH, content.height() + 2 * m_st.paddingV});
}

// An empty tint brings back the style's own fills.
void CapsuleButton::setTintOverride(std::optional<QColor> tint)
{
    m_tint = std::move(tint);
    update();
}

void CapsuleButton::setSelectedState(bool selected, bool animated)
{
    // Setting the same state again leaves a running selection animation alone.
    if (m_selected == selected)
        return;
    m_selected = selected;
    if (animated)
        m_selection.setTarget(selected ? 1 : 0);
    else
        m_selection.snapTo(selected ? 1 : 0);
    update();
}

// A tint stands in for all three fills, so hover and selection then leave the fill unchanged.
// Without one, hover is mixed first and selection over it, so a full selection hides the hover
// colour. The press opacity comes last and applies to the result.
QColor CapsuleButton::currentFill() const
{
    const QColor rest = m_tint.value_or(m_st.fill);
    const QColor over = m_tint.value_or(m_st.fillOver);
    const QColor selected = m_tint.value_or(m_st.fillSelected);
    const QColor hovered = NotchTheme::mix(rest, over, m_over.value());
    const QColor fill = NotchTheme::mix(hovered, selected, m_selection.value());
    return NotchTheme::withOpacity(fill, lerp(1.0, m_st.pressedFillOpacity, m_press.value()));
}

// Follows selection alone; a press fades the fill but not the label.
QColor CapsuleButton::currentLabelColor() const
{
    return NotchTheme::mix(m_st.labelColor, m_st.labelSelected, m_selection.value());
}

double CapsuleButton::currentScale() const
{
    return lerp(1.0, m_st.pressedScale, m_press.value());
}

void CapsuleButton::onStateChanged(State was)
{
    // Down and Over are tested separately, since one change may flip both and each has its own
    // spring.
    if ((was & StateFlag::Down) != (state() & StateFlag::Down))
        m_press.setTarget(isDown() ? 1 : 0);
    if ((was & StateFlag::Over) != (state() & StateFlag::Over))
        m_over.setTarget(isOver() ? 1 : 0);
    update();
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const double scale = currentScale();
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());
    // Half the height as radius makes the ends semicircles.
    const double radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(currentFill());
    p.drawRoundedRect(r, radius, radius);
    ButtonLabelPainter(m_label, m_st.font, m_st.iconSpacing)
        .paint(p, r.adjusted(m_st.paddingH, 0, -m_st.paddingH, 0), currentLabelColor());
}

// The tint goes in as an override, so this button shows no hover colour and answers a press by
// scale and fill opacity.
PrimaryButton::PrimaryButton(ButtonLabel label, QColor tint, std::function<void()> action, QWidget *parent)
    : CapsuleButton(KitStyle::primaryButton(), std::move(label), std::move(action), parent)
{
    setTintOverride(std::move(tint));
}

// Selection starts out false in the base, so passing false here changes nothing.
ChipButton::ChipButton(ButtonLabel label, bool selected, std::function<void()> action, QWidget *parent)
    : CapsuleButton(KitStyle::chipButton(), std::move(label), std::move(action), parent)
{
    // The initial selection shows at once; only later changes animate.
    setSelectedState(selected, false);
}

ProminentChip::ProminentChip(ButtonLabel label, std::function<void()> action, QWidget *parent)
    : CapsuleButton(KitStyle::prominentChip(), std::move(label), std::move(action), parent)
{ }

// --- CircleIconButton

CircleIconButton::CircleIconButton(Options options, std::function<void()> action, QWidget *parent)
    : InteractiveWidget(parent)
    , m_st(KitStyle::circleIconButton())
    , m_options(std::move(options))
    , m_press(this, *m_st.press)
    , m_over(m_st.press->spring, 0, [this] { update(); })
{
    setAction(std::move(action));
    setCursor(Qt::PointingHandCursor);
    // The size can be fixed once because the setters change just the symbol and its tint.
    setFixedSize(sizeHint());
    // No help gives an empty tooltip, never the symbol's name.
    setToolTip(m_options.help.value_or(QString()));
}

void CircleIconButton::setSystemName(const QString &systemName)
{
    m_options.systemName = systemName;
    update();
}

void CircleIconButton::setTint(const QColor &tint)
{
    m_options.tint = tint;
    update();
}

double CircleIconButton::symbolSide() const
{
    return m_options.size * m_st.symbolScale;
}

QColor CircleIconButton::overFill() const
{
    const QColor &fill = m_options.fill;
    // A neutral surface (translucent, or a dark grey) lightens to the hover surface; a tint such
    // as the gold start button keeps its colour and only lifts.
    const bool neutral = fill.alphaF() < 1.0f || (fill.hsvSaturationF() < 0.15f && fill.valueF() < 0.5f);
    if (neutral)
        return m_st.fillOver;
    // lighter() raises the HSV value, which has hardly any headroom above 0.95, so such a fill is
    // darkened instead. Opaque white (value 1) gets darker, a mid grey of 160 (value 0.63)
    // lighter, while a grey of 30 (value 0.12) has already taken the hover surface above.
    return fill.valueF() > 0.95f ? fill.darker(m_st.brightDarker) : fill.lighter(m_st.tintedLighter);
}

QColor CircleIconButton::currentFill() const
{
    return NotchTheme::mix(m_options.fill, overFill(), m_over.value());
}

double CircleIconButton::currentScale() const
{
    return m_press.scale();
}

QSize CircleIconButton::sizeHint() const
{
    // A fractional size is rounded up, so 28.5 gives a widget of 29 that holds the whole circle.
    const int side = int(std::ceil(m_options.size));
    return {side, side};
}

void CircleIconButton::onStateChanged(State was)
{
    if ((was & StateFlag::Down) != (state() & StateFlag::Down))
        m_press.setPressed(isDown());
    if ((was & StateFlag::Over) != (state() & StateFlag::Over))
        m_over.setTarget(isOver() ? 1 : 0);
    update();
}

void CircleIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Uses the exact size, not the rounded widget, so circle, symbol and press scaling share one
    // centre.
    const QRectF r(0, 0, m_options.size, m_options.size);
    m_press.apply(p, r);
    p.setPen(Qt::NoPen);
    p.setBrush(currentFill());
    p.drawEllipse(r);
    Icons::paint(p, r, m_options.systemName, symbolSide(), m_options.tint);
}
