#pragma once

#include "components/interactive_widget.h"
#include "core/tab.h"

#include <QWidget>

class QPainter;

// The rounded-square tool icon of the panel header: the tool's symbol on a gradient of its tint.
class ToolGlyph final : public QWidget
{
    Q_OBJECT
public:
    ToolGlyph(Tab tab, double size, QWidget *parent = nullptr);
    void setTab(Tab tab);
    static void paint(QPainter &p, const QRectF &rect, Tab tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tab m_tab;
};

// A round tool button of the rail and the dock: the tool's symbol, tinted and circled when selected.
class ToolButton final : public InteractiveWidget
{
    Q_OBJECT
public:
    enum class Look { rail, dock };
    ToolButton(Tab tab, Look look, QWidget *parent = nullptr);

    [[nodiscard]] Tab tab() const { return m_tab; }
    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

signals:
    void activated(Tab tab);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tab m_tab;
    Look m_look;
    bool m_selected = false;
};
