#include "components/prompts.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/label_paint.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using LabelPaint::ceilInt;
using LabelPaint::drawElided;

// --- EmptyState

EmptyState::EmptyState(QString icon, QString text, std::optional<QString> subtitle, QWidget *parent)
    : EmptyState(KitStyle::emptyState(), std::move(icon), std::move(text), std::move(subtitle), parent)
{ }

EmptyState::EmptyState(
    const KitStyle::EmptyState &st, QString icon, QString text, std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent)
    , m_st(st)
    , m_icon(std::move(icon))
    , m_text(std::move(text))
    , m_subtitle(std::move(subtitle))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(st.minimumHeight);
}

void EmptyState::setContent(QString icon, QString text, std::optional<QString> subtitle)
{
    m_icon = std::move(icon);
    m_text = std::move(text);
    m_subtitle = std::move(subtitle);
    updateGeometry();
    update();
}

double EmptyState::contentHeight() const
{
    double height = m_st.iconSide + m_st.iconBottomPadding + m_st.spacing + QFontMetricsF(m_st.textFont).height();
    if (m_subtitle)
        height += m_st.spacing + QFontMetricsF(m_st.subtitleFont).height();
    return height;
}

QSize EmptyState::sizeHint() const
{
    double width = std::max(m_st.iconSide, QFontMetricsF(m_st.textFont).horizontalAdvance(m_text));
    if (m_subtitle)
        width = std::max(width, QFontMetricsF(m_st.subtitleFont).horizontalAdvance(*m_subtitle));
    return {ceilInt(width), ceilInt(contentHeight() + 2 * m_st.lift)};
}

void EmptyState::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double y = (height() - std::ceil(contentHeight())) / 2.0 - m_st.lift;
    const double w = width();
    Icons::paint(p, QRectF(0, y, w, m_st.iconSide), m_icon, m_st.iconSide, m_st.iconColor);
    y += m_st.iconSide + m_st.iconBottomPadding + m_st.spacing;
    const QFontMetricsF text(m_st.textFont);
    drawElided(
        p, QRectF(0, y, w, text.height()), m_text, m_st.textFont, m_st.textColor, Qt::AlignHCenter | Qt::AlignTop);
    y += text.height() + m_st.spacing;
    if (m_subtitle) {
        const QFontMetricsF sub(m_st.subtitleFont);
        drawElided(p, QRectF(0, y, w, sub.height()), *m_subtitle, m_st.subtitleFont, m_st.subtitleColor,
            Qt::AlignHCenter | Qt::AlignTop);
    }
}

// --- PermissionPrompt

PermissionPrompt::PermissionPrompt(
    QString icon, QString text, QString button, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::permissionPrompt())
    , m_icon(std::move(icon))
    , m_text(std::move(text))
    , m_button(new ProminentChip({std::move(button), {}}, std::move(action), this))
{
    // The symbol and message are painted in the space held above the button.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(3);
    column->addSpacing(int(buttonOffset()));
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(2);
}

double PermissionPrompt::buttonOffset() const
{
    return m_st.iconSide + m_st.spacing + m_st.textHeight + m_st.buttonGap;
}

void PermissionPrompt::setDetail(const QString &detail)
{
    if (detail == m_detail)
        return;
    m_detail = detail;
    update();
}

QString PermissionPrompt::shownDetail() const
{
    return QFontMetricsF(m_st.detailFont)
        .elidedText(m_detail, Qt::ElideMiddle, qMax(0.0, width() - 2 * m_st.detailInset));
}

void PermissionPrompt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A detail line takes room above the message rather than crowding the button.
    const double y = m_button->y() - buttonOffset() - (m_detail.isEmpty() ? 0 : m_st.detailHeight);
    Icons::paint(p, QRectF(width() / 2.0 - m_st.iconSide / 2, y, m_st.iconSide, m_st.iconSide), m_icon, m_st.iconSide,
        m_st.iconColor);
    p.setFont(m_st.textFont);
    p.setPen(m_st.textColor);
    p.drawText(
        QRectF(0, y + m_st.iconSide + m_st.spacing, width(), m_st.textHeight), Qt::AlignHCenter | Qt::AlignTop, m_text);
    if (!m_detail.isEmpty()) {
        p.setFont(m_st.detailFont);
        p.setPen(m_st.detailColor);
        const QString detail = shownDetail();
        if (detail != m_detail)
            LayoutMarks::noteElided(this, QStringLiteral("detail"));
        p.drawText(QRectF(0, y + m_st.iconSide + m_st.spacing + m_st.textHeight, width(), m_st.detailHeight),
            Qt::AlignHCenter | Qt::AlignTop, detail);
    }
}
