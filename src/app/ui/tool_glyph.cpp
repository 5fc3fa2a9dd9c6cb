#include "app/ui/tool_glyph.h"

#include "components/icons.h"
#include "components/notch_theme.h"

#include <QPainter>
#include <QPainterPath>

ToolGlyph::ToolGlyph(Tab tab, double size, QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
{
    setFixedSize(static_cast<int>(size) + 8, static_cast<int>(size) + 8);
}

void ToolGlyph::setTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    update();
}

void ToolGlyph::paint(QPainter &p, const QRectF &rect, Tab tab)
{
    const QColor tint = NotchTheme::toQColor(Tabs::tint(tab));
    const double side = rect.width();
    QPainterPath path;
    path.addRoundedRect(rect, side * 0.28, side * 0.28);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Shadow in the tint, a little below.
    QPainterPath shadow;
    shadow.addRoundedRect(rect.translated(0, 2).adjusted(-1, -1, 1, 1), side * 0.3, side * 0.3);
    p.fillPath(shadow, NotchTheme::withOpacity(tint, 0.2));
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, tint);
    g.setColorAt(1, NotchTheme::withOpacity(tint, 0.75));
    p.fillPath(path, g);
    Icons::paint(p, rect, Tabs::icon(tab), side * 0.5, tab == Tab::dashboard ? QColor(Qt::black) : QColor(Qt::white));
    p.restore();
}

void ToolGlyph::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(4, 2, width() - 8, height() - 8), m_tab);
}

ToolButton::ToolButton(Tab tab, Look look, QWidget *parent)
    : InteractiveWidget(parent)
    , m_tab(tab)
    , m_look(look)
{
    setAction([this] { emit activated(m_tab); });
    const int side = look == Look::rail ? 32 : 36;
    setFixedSize(side, side);
    setToolTip(Tabs::title(tab));
    setCursor(Qt::PointingHandCursor);
}

void ToolButton::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ToolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = NotchTheme::toQColor(Tabs::tint(m_tab));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown())
        p.setOpacity(0.8);
    if (m_selected) {
        p.setPen(m_look == Look::dock ? QPen(NotchTheme::withOpacity(tint, 0.35), 0.8) : Qt::NoPen);
        p.setBrush(NotchTheme::withOpacity(tint, 0.18));
        p.drawEllipse(r);
    }
    QColor symbol;
    if (m_selected)
        symbol = tint;
    else if (m_look == Look::rail)
        symbol = NotchTheme::tertiaryLabel();
    else
        symbol = NotchTheme::withOpacity(NotchTheme::label(), 0.7);
    Icons::paint(p, r, Tabs::icon(m_tab), 16, symbol);
}
