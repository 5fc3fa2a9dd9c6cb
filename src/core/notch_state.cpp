#include "core/notch_state.h"

namespace NotchLayout {
namespace {
QSizeF g_expanded {980, 340};
}
QSizeF expandedSize()
{
    return g_expanded;
}
void setExpandedSize(const QSizeF &size)
{
    g_expanded = size;
}
} // namespace NotchLayout

NotchState::NotchState(QObject *parent)
    : QObject(parent)
    , m_panelSize(NotchLayout::expandedSize())
{ }

void NotchState::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    emit isExpandedChanged();
}

void NotchState::setNotchSize(const QSizeF &size)
{
    if (m_notchSize == size)
        return;
    m_notchSize = size;
    emit notchSizeChanged();
}

void NotchState::setPanelSize(const QSizeF &size)
{
    if (m_panelSize == size)
        return;
    m_panelSize = size;
    emit panelSizeChanged();
}

void NotchState::setSimulated(bool simulated)
{
    if (m_isSimulated == simulated)
        return;
    m_isSimulated = simulated;
    emit isSimulatedChanged();
}

void NotchState::setTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void NotchState::setHeaderSubtitle(const QString &subtitle)
{
    if (m_headerSubtitle == subtitle)
        return;
    m_headerSubtitle = subtitle;
    emit headerChanged();
}

void NotchState::setHeaderActions(QObject *actions)
{
    if (m_headerActions == actions)
        return;
    m_headerActions = actions;
    emit headerChanged();
}

void NotchState::clearHeader()
{
    if (m_headerSubtitle.isEmpty() && !m_headerActions)
        return;
    m_headerSubtitle.clear();
    m_headerActions = nullptr;
    emit headerChanged();
}
