#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class NotchState;

// How a tool view fills the panel header: while the view is shown it writes its subtitle and
// header actions into NotchState (subtitle first), and a later subtitle change is written at
// once. When the view is hidden it clears them, unless another view has written since.
class PanelHeaderBinding final : public QObject
{
    Q_OBJECT
public:
    PanelHeaderBinding(QWidget *view, NotchState &state, std::optional<QString> subtitle, QObject *actions = nullptr);
    ~PanelHeaderBinding() override;

    void setSubtitle(std::optional<QString> subtitle);
    // Stored for the next time the view is shown; not written while shown.
    void setActions(QObject *actions);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write();
    void clearIfOurs();

    QPointer<QWidget> m_view;
    QPointer<NotchState> m_state;
    std::optional<QString> m_subtitle;
    QPointer<QObject> m_actions;
    bool m_shown = false;
};

// The name tool views know the header helper by.
using PanelHeaderModifier = PanelHeaderBinding;
