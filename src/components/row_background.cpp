#include "components/row_background.h"

#include "components/notch_theme.h"

#include <QPainter>
#include <QVBoxLayout>

RowBackground::RowBackground(QWidget *content, bool highlighted, bool separator, QWidget *parent)
    : InteractiveWidget(parent)
    , m_st(KitStyle::rowBackground())
    , m_content(content)
    , m_separator(separator)
    , m_highlighted(highlighted)
    , m_over(m_st.spring, 0, [this] { update(); })
    , m_highlight(m_st.spring, highlighted ? 1 : 0, [this] { update(); })
{
    setAttribute(Qt::WA_Hover);
    auto *padded = new QVBoxLayout(this);
    padded->setSpacing(0);
    if (content) {
        content->setParent(this);
        padded->addWidget(content);
    }
    m_padding = padded;
    updatePadding();
}

RowBackground::RowBackground(const KitStyle::RowBackground &st, QWidget *parent)
    : InteractiveWidget(parent)
    , m_st(st)
    , m_separator(true)
    , m_highlighted(false)
    , m_over(m_st.spring, 0, [this] { update(); })
    , m_highlight(m_st.spring, 0, [this] { update(); })
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowBackground::updatePadding()
{
    if (!m_padding)
        return;
    // The hairline sits below the padded content.
    const int line = m_separator ? KitStyle::hairline().thickness : 0;
    m_padding->setContentsMargins(
        int(m_st.paddingH), int(m_st.paddingV), int(m_st.paddingH), int(m_st.paddingV) + line);
}

void RowBackground::moveTo(Anim::SpringValue &value, double target)
{
    if (m_st.animated)
        value.setTarget(target);
    else
        value.snapTo(target);
    update();
}

void RowBackground::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    moveTo(m_highlight, highlighted ? 1 : 0);
}

void RowBackground::setSeparator(bool separator)
{
    if (m_separator == separator)
        return;
    m_separator = separator;
    updatePadding();
    update();
}

bool RowBackground::separatorShown() const
{
    return m_separator && !(m_st.separatorHidesWhenLit && (m_highlighted || isOver()));
}

QColor RowBackground::currentFill() const
{
    const QColor none = NotchTheme::withOpacity(m_st.fillOver, 0);
    const QColor hovered = NotchTheme::mix(none, m_st.fillOver, m_over.value());
    return NotchTheme::mix(hovered, m_st.fillHighlighted, m_highlight.value());
}

QRectF RowBackground::backgroundRect() const
{
    QRectF r = rect();
    if (m_separator && !m_st.separatorHidesWhenLit)
        r.setBottom(height() - KitStyle::hairline().thickness);
    return r;
}

void RowBackground::onStateChanged(State was)
{
    InteractiveWidget::onStateChanged(was);
    if ((was & StateFlag::Over) == (state() & StateFlag::Over))
        return;
    moveTo(m_over, isOver() ? 1 : 0);
    emit hoverChanged(isOver());
}

void RowBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = currentFill();
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(backgroundRect(), m_st.radius, m_st.radius);
    }
    if (separatorShown()) {
        const double t = KitStyle::hairline().thickness;
        p.fillRect(
            QRectF(m_st.separatorIndent, height() - t, width() - m_st.separatorIndent - m_st.separatorEndIndent, t),
            m_st.separatorColor);
    }
}
