/*
 * Paints the input box and the history rows of the calculator page. A history row is clickable as
 * a whole and carries a small copy button that shows only under the pointer. Its height, its text
 * placement and its button position are computed in separate methods from the same fonts and row
 * style, so a change to one of these measures has to reach all of them.
 */
#include "calc/ui/calc_widgets.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/kit_styles.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// Sizes of the calculator page that the kit does not define.
constexpr double kFieldRadius = 14;
constexpr double kFieldStroke = 0.7;
constexpr double kRowSpacing = 2;
constexpr double kRowCopySide = 11;
// Kept clear between the end of the text and the copy button while the row is under the pointer.
constexpr double kRowCopyGap = 8;

// Both fonts come from functions so that sizeHint() measures with the same fonts that paintEvent()
// draws with.
QFont rowExpressionFont()
{
    return NotchTheme::font(12);
}

QFont rowDisplayFont()
{
    return NotchTheme::font(14, QFont::DemiBold);
}

} // namespace

CalcInputBox::CalcInputBox(QWidget *parent)
    : QWidget(parent)
{ }

void CalcInputBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, kFieldRadius, kFieldRadius);
    p.fillPath(shape, NotchTheme::field());
    // Stroked inside the edge.
    const double inset = kFieldStroke / 2;
    // A pen is centred on its path, so half of the 0.7 stroke would fall outside the widget and be
    // clipped. Moving the path in by 0.35 and cutting the radius to 13.65 keeps the whole line
    // inside and its corners parallel to the fill.
    QPainterPath edge;
    edge.addRoundedRect(r.adjusted(inset, inset, -inset, -inset), kFieldRadius - inset, kFieldRadius - inset);
    p.setPen(QPen(NotchTheme::hairline(), kFieldStroke));
    p.drawPath(edge);
}

// Clicking the row runs reuse and clicking the child button runs copy. The row keeps its own copy
// of the entry, so it can paint whatever becomes of the list it came from.
CalcHistoryRow::CalcHistoryRow(
    const CalcEntry &entry, std::function<void()> reuse, std::function<void()> copy, QWidget *parent)
    : InteractiveWidget(parent)
    , m_entry(entry)
{
    setAction(std::move(reuse));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_copy = new PressableButton(ButtonLabel {{}, QStringLiteral("doc.on.doc")},
        NotchTheme::font(kRowCopySide, QFont::DemiBold), NotchTheme::secondaryLabel(), std::move(copy), this);
    m_copy->setToolTip(QStringLiteral("Copy result"));
    m_copy->hide();
}

QSize CalcHistoryRow::sizeHint() const
{
    const auto &st = KitStyle::rowBackground();
    const double h
        = QFontMetricsF(rowExpressionFont()).height() + kRowSpacing + QFontMetricsF(rowDisplayFont()).height();
    // The width is only a nominal one, as the size policy lets the row expand. The height is
    // rounded up so the text is not cut: lines of 14.5 and 17 with a padding of 6 give 14.5 + 2 +
    // 17 + 12 = 45.5, so 46.
    return QSize(120, qCeil(h + 2 * st.paddingV));
}

void CalcHistoryRow::onStateChanged(State was)
{
    InteractiveWidget::onStateChanged(was);
    // The button's own hover counts too, so it does not vanish as the pointer moves from the row
    // onto it.
    m_copy->setVisible(isOver() || m_copy->underMouse());
    update();
}

void CalcHistoryRow::resizeEvent(QResizeEvent *event)
{
    InteractiveWidget::resizeEvent(event);
    const auto &st = KitStyle::rowBackground();
    const QSize s = m_copy->sizeHint();
    // Placed at the right padding and centred in height. This is done while the button is hidden
    // as well, so it is in position when it appears.
    m_copy->setGeometry(int(width() - st.paddingH - s.width()), (height() - s.height()) / 2, s.width(), s.height());
}

void CalcHistoryRow::paintEvent(QPaintEvent *)
{
    const auto &st = KitStyle::rowBackground();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isOver()) {
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()), st.radius, st.radius);
        p.fillPath(bg, st.fillOver);
    } else {
        // Separator under the row, inset from both ends.
        p.fillRect(
            QRectF(st.separatorIndent, height() - 1, width() - 2 * st.separatorIndent, 1), KitStyle::hairline().color);
    }
    // The text gives up room only while the button shows. In a row 300 wide with a padding of 10
    // and a button 20 wide, it has 280 normally and 252 under the pointer, and longer text is
    // elided again to fit.
    const double textWidth = width() - 2 * st.paddingH - (isOver() ? m_copy->sizeHint().width() + kRowCopyGap : 0);
    const QFont exprFont = rowExpressionFont();
    const QFont dispFont = rowDisplayFont();
    const QFontMetricsF em(exprFont);
    const QFontMetricsF dm(dispFont);
    // Centres the two lines and their gap as one block, whatever height the row is given.
    double y = (height() - em.height() - kRowSpacing - dm.height()) / 2;
    p.setFont(exprFont);
    p.setPen(NotchTheme::secondaryLabel());
    p.drawText(QRectF(st.paddingH, y, textWidth, em.height()), Qt::AlignLeft | Qt::AlignVCenter,
        LayoutMarks::elided(this, m_entry.expression, em, Qt::ElideRight, textWidth, QStringLiteral("expression")));
    y += em.height() + kRowSpacing;
    p.setFont(dispFont);
    p.setPen(NotchTheme::label());
    p.drawText(QRectF(st.paddingH, y, textWidth, dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
        LayoutMarks::elided(this, m_entry.display, dm, Qt::ElideRight, textWidth, QStringLiteral("result")));
}
