#pragma once

#include "core/tab.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>

// The size of the open panel, set from the screen width by the overlay controller.
namespace NotchLayout {
[[nodiscard]] QSizeF expandedSize();
void setExpandedSize(const QSizeF &size);
} // namespace NotchLayout

// The panel's state that every view reads.
class NotchState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isExpanded READ isExpanded WRITE setExpanded NOTIFY isExpandedChanged)
    Q_PROPERTY(QSizeF notchSize READ notchSize WRITE setNotchSize NOTIFY notchSizeChanged)
    Q_PROPERTY(QSizeF panelSize READ panelSize WRITE setPanelSize NOTIFY panelSizeChanged)
    Q_PROPERTY(bool isSimulated READ isSimulated WRITE setSimulated NOTIFY isSimulatedChanged)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle WRITE setHeaderSubtitle NOTIFY headerChanged)
public:
    explicit NotchState(QObject *parent = nullptr);

    [[nodiscard]] bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);
    [[nodiscard]] QSizeF notchSize() const { return m_notchSize; }
    void setNotchSize(const QSizeF &size);
    [[nodiscard]] QSizeF panelSize() const { return m_panelSize; }
    void setPanelSize(const QSizeF &size);
    [[nodiscard]] bool isSimulated() const { return m_isSimulated; }
    void setSimulated(bool simulated);
    [[nodiscard]] Tab tab() const { return m_tab; }
    void setTab(Tab tab);

    // Set by the shown tool; cleared whenever the tool changes.
    [[nodiscard]] QString headerSubtitle() const { return m_headerSubtitle; }
    void setHeaderSubtitle(const QString &subtitle);
    // Extra header buttons of the shown tool (a widget owned by the tool view), or null.
    [[nodiscard]] QObject *headerActions() const { return m_headerActions.data(); }
    void setHeaderActions(QObject *actions);
    void clearHeader();

    // Closes the panel; does nothing until the overlay controller sets it.
    void collapse() const
    {
        if (m_collapse)
            m_collapse();
    }
    void setCollapseAction(std::function<void()> action) { m_collapse = std::move(action); }

signals:
    void isExpandedChanged();
    void notchSizeChanged();
    void panelSizeChanged();
    void isSimulatedChanged();
    void tabChanged();
    void headerChanged();

private:
    bool m_isExpanded = false;
    QSizeF m_notchSize {185, 32};
    QSizeF m_panelSize;
    bool m_isSimulated = false;
    Tab m_tab = Tab::dashboard;
    QString m_headerSubtitle;
    QPointer<QObject> m_headerActions;
    std::function<void()> m_collapse;
};
