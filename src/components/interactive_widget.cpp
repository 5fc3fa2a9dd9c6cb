#include "components/interactive_widget.h"

#include "components/plain_text.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>

InteractiveWidget::InteractiveWidget(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover, false); // enter/leave are enough; no hover-move repaints
    setMouseTracking(false);
    // Kit widgets carry names from outside in their tool tips (players, tray items, apps, files).
    PlainText::showToolTipsAsWritten();
}

void InteractiveWidget::trigger()
{
    if (isDisabled())
        return;
    QPointer<InteractiveWidget> guard(this);
    if (m_action)
        m_action(); // may delete this widget
    if (guard)
        emit clicked();
}

void InteractiveWidget::onStateChanged(State)
{
    update();
}

void InteractiveWidget::setOver(bool over)
{
    setFlag(StateFlag::Over, over);
}

void InteractiveWidget::setDown(bool down)
{
    setFlag(StateFlag::Down, down);
}

void InteractiveWidget::setFlag(StateFlag flag, bool on)
{
    if (m_state.testFlag(flag) == on)
        return;
    const State was = m_state;
    m_state.setFlag(flag, on);
    onStateChanged(was);
}

void InteractiveWidget::enterEvent(QEnterEvent *event)
{
    setOver(true);
    QWidget::enterEvent(event);
}

void InteractiveWidget::leaveEvent(QEvent *event)
{
    setOver(false);
    QWidget::leaveEvent(event);
}

void InteractiveWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || isDisabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    setDown(true);
    event->accept();
}

void InteractiveWidget::mouseMoveEvent(QMouseEvent *event)
{
    // While the button is held the press follows the pointer in and out, as buttons do.
    if (event->buttons() & Qt::LeftButton)
        setOver(rect().contains(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void InteractiveWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isDown()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    setDown(false);
    event->accept();
    if (inside)
        trigger();
}

void InteractiveWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        setFlag(StateFlag::Disabled, !isEnabled());
        if (!isEnabled())
            setDown(false);
    }
    QWidget::changeEvent(event);
}
