#pragma once

#include <QFlags>
#include <QWidget>

#include <functional>

// Base of every pressable kit widget: owns hover, press and disabled state and reports each
// change through one hook. The action runs on a release inside the widget, the way a button
// does; subclasses paint and start their animations in onStateChanged.
class InteractiveWidget : public QWidget
{
    Q_OBJECT
public:
    enum class StateFlag { None = 0, Over = 1, Down = 2, Disabled = 4 };
    Q_DECLARE_FLAGS(State, StateFlag)

    explicit InteractiveWidget(QWidget *parent = nullptr);

    void setAction(std::function<void()> action) { m_action = std::move(action); }
    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool isOver() const { return m_state.testFlag(StateFlag::Over); }
    [[nodiscard]] bool isDown() const { return m_state.testFlag(StateFlag::Down); }
    [[nodiscard]] bool isDisabled() const { return m_state.testFlag(StateFlag::Disabled); }

    // Runs the action as a click would (keyboard activation, scripted use).
    void trigger();

signals:
    void clicked();

protected:
    virtual void onStateChanged(State was);

    void setOver(bool over);
    void setDown(bool down);

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setFlag(StateFlag flag, bool on);

    State m_state = StateFlag::None;
    std::function<void()> m_action;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(InteractiveWidget::State)
