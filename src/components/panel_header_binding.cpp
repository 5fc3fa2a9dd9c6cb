#include "components/panel_header_binding.h"

#include "core/notch_state.h"

#include <QEvent>

PanelHeaderBinding::PanelHeaderBinding(
    QWidget *view, NotchState &state, std::optional<QString> subtitle, QObject *actions)
    : QObject(view)
    , m_view(view)
    , m_state(&state)
    , m_subtitle(std::move(subtitle))
    , m_actions(actions)
{
    view->installEventFilter(this);
    if (view->isVisible()) {
        m_shown = true;
        write();
    }
}

PanelHeaderBinding::~PanelHeaderBinding()
{
    // The view going away counts as hiding it.
    if (m_shown)
        clearIfOurs();
}

void PanelHeaderBinding::setSubtitle(std::optional<QString> subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = std::move(subtitle);
    if (m_shown && m_state)
        m_state->setHeaderSubtitle(m_subtitle.value_or(QString()));
}

void PanelHeaderBinding::setActions(QObject *actions)
{
    m_actions = actions;
}

void PanelHeaderBinding::write()
{
    if (!m_state)
        return;
    m_state->setHeaderSubtitle(m_subtitle.value_or(QString()));
    m_state->setHeaderActions(m_actions.data());
}

void PanelHeaderBinding::clearIfOurs()
{
    if (!m_state)
        return;
    // A view shown after ours may already have written its own header: leave that alone.
    const bool ours
        = m_state->headerSubtitle() == m_subtitle.value_or(QString()) && m_state->headerActions() == m_actions.data();
    if (ours)
        m_state->clearHeader();
}

bool PanelHeaderBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            write();
        } else if (event->type() == QEvent::Hide && m_shown) {
            m_shown = false;
            clearIfOurs();
        }
    }
    return QObject::eventFilter(watched, event);
}
