#pragma once

#include "components/animation.h"
#include "components/interactive_widget.h"
#include "components/kit_styles.h"

#include <QWidget>

class QLayout;

// List-row background: a rounded fill when highlighted or under the pointer, and an optional
// hairline along the bottom. It either wraps a row's content, padded by its style, or is the base
// of a row that lays out its own children. Pressing and releasing inside emits clicked().
class RowBackground : public InteractiveWidget
{
    Q_OBJECT
public:
    RowBackground(QWidget *content, bool highlighted, bool separator, QWidget *parent = nullptr);
    // The base of a row with its own layout: no padding, no highlight, a separator.
    explicit RowBackground(const KitStyle::RowBackground &st, QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    void setSeparator(bool separator);
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] bool isHovering() const { return isOver(); }
    [[nodiscard]] QColor currentFill() const;
    // The rounded area behind the content (without a separator that stays under the fill).
    [[nodiscard]] QRectF backgroundRect() const;

signals:
    void hoverChanged(bool hovering);

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveTo(Anim::SpringValue &value, double target);
    void updatePadding();
    [[nodiscard]] bool separatorShown() const;

    const KitStyle::RowBackground &m_st;
    QWidget *m_content = nullptr;
    QLayout *m_padding = nullptr; // only around wrapped content
    bool m_separator;
    bool m_highlighted;
    Anim::SpringValue m_over;
    Anim::SpringValue m_highlight;
};
