#include "components/fader.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <algorithm>

Fader::Fader(QWidget *widget)
    : m_widget(widget)
    , m_shown(!widget->isHidden())
    , m_value(NotchTheme::snappy, m_shown ? 1 : 0, [this] { apply(); })
{ }

double Fader::opacity() const
{
    return std::clamp(m_value.value(), 0.0, 1.0);
}

void Fader::setShown(bool shown)
{
    if (!m_widget || shown == m_shown)
        return;
    m_shown = shown;
    if (shown)
        m_widget->show();
    QWidget *parent = m_widget->parentWidget();
    if (parent && parent->isVisible())
        m_value.setTarget(shown ? 1 : 0);
    else
        m_value.snapTo(shown ? 1 : 0);
    apply();
}

void Fader::apply()
{
    if (!m_widget)
        return;
    // The last step reports while the spring still counts as moving: at rest it sits exactly
    // on its target with no velocity.
    if (!m_value.isMoving() || (m_value.value() == m_value.target() && m_value.velocity() == 0)) {
        m_widget->setGraphicsEffect(nullptr);
        m_widget->setVisible(m_shown);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_widget);
        m_widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity());
}
