#pragma once

#include "calc/calc_history.h"
#include "components/interactive_widget.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class PressableButton;

// Small painted pieces of the calculator page, drawn from the theme and the kit's styles.

// One line of text; cut with an ellipsis, or first shrunk down to `minimumScale` of its font.
class CalcTextLine final : public QWidget
{
    Q_OBJECT
public:
    CalcTextLine(QFont font, QColor color, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setColor(const QColor &color);
    void setAlignment(Qt::Alignment alignment)
    {
        m_alignment = alignment;
        update();
    }
    void setMinimumScale(double scale) { m_minimumScale = scale; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    double m_minimumScale = 1.0;
};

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
