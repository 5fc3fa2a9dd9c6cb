#include "components/quick_add_field.h"

#include "components/icons.h"
#include "components/label_paint.h"
#include "components/notch_theme.h"
#include "core/debug_log.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

using LabelPaint::ceilInt;

QuickAddField::QuickAddField(QString placeholder, std::function<void(const QString &)> onSubmit, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::quickAddField())
    , m_onSubmit(std::move(onSubmit))
    , m_edit(new QLineEdit(this))
    , m_focus(m_st.spring, 0, [this] { update(); })
{
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(m_st.font);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, m_st.textColor);
    pal.setColor(QPalette::PlaceholderText, m_st.placeholderColor);
    m_edit->setPalette(pal);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &QuickAddField::submit);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        int(m_st.paddingH + m_st.iconSide + m_st.spacing), int(m_st.paddingV), int(m_st.paddingH), int(m_st.paddingV));
    row->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_edit);
}

QString QuickAddField::draft() const
{
    return m_edit->text();
}

void QuickAddField::setDraft(const QString &draft)
{
    m_edit->setText(draft);
}

void QuickAddField::submit()
{
    const QString trimmed = m_edit->text().trimmed();
    if (trimmed.isEmpty())
        return; // blank input stays as typed
    if (m_onSubmit)
        m_onSubmit(trimmed);
    m_edit->clear();
}

QColor QuickAddField::currentIconColor() const
{
    return NotchTheme::mix(m_st.iconIdle, m_st.iconFocused, m_focus.value());
}

QSize QuickAddField::sizeHint() const
{
    const QFontMetricsF fm(m_st.font);
    const double line = std::max(fm.height(), m_st.iconSide);
    return {ceilInt(2 * m_st.paddingH + m_st.iconSide + m_st.spacing + fm.averageCharWidth() * 20),
        ceilInt(line + 2 * m_st.paddingV)};
}

bool QuickAddField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            m_focus.setTarget(1);
        else if (event->type() == QEvent::FocusOut)
            m_focus.setTarget(0);
    }
    return QWidget::eventFilter(watched, event);
}

void QuickAddField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_edit->setFocus(Qt::OtherFocusReason);
}

void QuickAddField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_st.fill);
    p.drawRoundedRect(rect(), m_st.radius, m_st.radius);
    const QRectF icon(m_st.paddingH, (height() - m_st.iconSide) / 2, m_st.iconSide, m_st.iconSide);
    Icons::paint(p, icon, m_st.symbol, m_st.iconSide, currentIconColor());
    if (DebugLog::isOn() && isVisible())
        DebugLog::writePlace(QStringLiteral("field \"%1\"").arg(m_edit->placeholderText()),
            QRect(mapToGlobal(QPoint()), size()), m_loggedPlace);
}
