#pragma once

#include "calc/calc_history.h"
#include "components/interactive_widget.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class PressableButton;

// Small painted pieces of the calculator page, drawn from the theme and the kit's styles.

// The rounded field behind the input line and the result row.
class CalcInputBox final : public QWidget
{
    Q_OBJECT
public:
    explicit CalcInputBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One kept result: the line over its answer. A click puts the line back; under the pointer a
// copy icon appears.
class CalcHistoryRow final : public InteractiveWidget
{
    Q_OBJECT
public:
    CalcHistoryRow(
        const CalcEntry &entry, std::function<void()> reuse, std::function<void()> copy, QWidget *parent = nullptr);

    [[nodiscard]] const CalcEntry &entry() const { return m_entry; }
    [[nodiscard]] PressableButton *copyButton() const { return m_copy; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CalcEntry m_entry;
    PressableButton *m_copy = nullptr;
};
