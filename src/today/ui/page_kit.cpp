/*
 * Supplies the colour and font shorthands and the small widgets that the Today pages build on. The
 * buttons paint themselves from their members: a setter stores the new look and schedules a
 * repaint, while the pressed state is read at paint time. The scroll list owns its rows and swaps
 * the whole set at once, relying on a trailing stretch that stays in its layout from construction
 * on.
 */
#include "today/ui/page_kit.h"

#include "components/icons.h"
#include "components/notch_theme.h"
#include "components/prompts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace TodayStyle {

QColor color(const Rgba &rgba, double opacity)
{
    // Opacity scales the palette's own alpha instead of replacing it: an alpha of 0.5 with opacity
    // 0.5 comes out at 0.25.
    return QColor::fromRgbF(float(rgba.r), float(rgba.g), float(rgba.b), float(rgba.a * opacity));
}

QFont themeFont(double pixelSize, QFont::Weight weight)
{
    return NotchTheme::font(pixelSize, weight);
}

QFont rowTitle()
{
    return NotchTheme::rowTitle();
}
QFont body()
{
    return NotchTheme::body();
}
QFont caption()
{
    return NotchTheme::caption();
}
QFont eyebrow()
{
    return NotchTheme::eyebrow();
}

} // namespace TodayStyle

using namespace TodayStyle;

namespace TodayKit {

// --- SymbolButton ----------------------------------------------------------------------------

SymbolButton::SymbolButton(QString symbol, double pointSize, QColor color, QWidget *parent)
    : InteractiveWidget(parent)
    , m_symbol(std::move(symbol))
    , m_size(pointSize)
    , m_color(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    // A size of 18 gives a 24 pixel square. setSymbol leaves this alone, so swapping symbols
    // doesn't shift the layout.
    const int side = int(std::ceil(pointSize)) + 6;
    setFixedSize(side, side);
}

void SymbolButton::setSymbol(const QString &symbol, const QColor &color)
{
    m_symbol = symbol;
    m_color = color;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor c = m_color;
    if (isDown())
        c.setAlphaF(c.alphaF() * 0.6f);
    Icons::paint(p, QRectF(rect()), m_symbol, m_size, c);
}

// --- JoinButton ------------------------------------------------------------------------------

namespace {
// Shared by sizeHint and paintEvent, because measuring with one font and drawing with another
// would cut the text off or leave a gap.
QFont joinFont()
{
    return themeFont(11, QFont::DemiBold);
}
} // namespace

JoinButton::JoinButton(QString text, QWidget *parent)
    : InteractiveWidget(parent)
    , m_text(std::move(text))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void JoinButton::setProminent(bool prominent)
{
    if (m_prominent == prominent)
        return;
    m_prominent = prominent;
    // Prominence changes colours but not the size, so a repaint is enough.
    update();
}

QSize JoinButton::sizeHint() const
{
    const QFontMetricsF fm(joinFont());
    // Text, a camera slot as wide as the font is high, a 5 pixel gap and 10 pixels of padding at
    // each end: a font height of 14 and text 40 wide give 79 by 24. paintEvent steps through the
    // same distances, so change both together.
    const double width = fm.horizontalAdvance(m_text) + fm.height() + 5 + 2 * 10;
    return QSize(int(std::ceil(width)), int(std::ceil(fm.height() + 2 * 5)));
}

void JoinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isDown()) {
        const QPointF c = r.center();
        // The pressed capsule shrinks around its centre: 0.48 of the width lies on each side, so
        // 100 becomes 96.
        r = QRectF(c.x() - r.width() * 0.48, c.y() - r.height() * 0.48, r.width() * 0.96, r.height() * 0.96);
    }
    const QColor fill = m_prominent ? QColor(Qt::white) : color(NotchPalette::surfaceStrong);
    const QColor text = m_prominent ? QColor(Qt::black) : color(NotchPalette::label);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QFontMetricsF fm(joinFont());
    double x = r.left() + 10;
    // The icon fills 0.9 of its slot, but x then advances by the whole slot to match sizeHint.
    const double s = fm.height() * 0.9;
    Icons::paint(p, QRectF(x, r.center().y() - s / 2, s, s), QStringLiteral("video.fill"), s, text);
    x += fm.height() + 5;
    p.setFont(joinFont());
    p.setPen(text);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// --- RowList ---------------------------------------------------------------------------------

RowList::RowList(int spacing, QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
    , m_layout(new QVBoxLayout(m_content))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    // Rows keep their height; the list scrolls instead of squeezing them.
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The stretch must stay last: it pushes a short list to the top, and setRows clears down to
    // this one item.
    m_layout->addStretch(1);
    // QScrollArea takes ownership of the content here and turns its background fill on, so the
    // layout has to exist before this call and the fill is switched off after it.
    setWidget(m_content);
    // The panel shows through: neither the viewport nor the content paints a background.
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
}

void RowList::setRows(const QList<QWidget *> &rows)
{
    while (m_layout->count() > 1) {
        // takeAt gives up the layout item, which is deleted here. The widget waits for deleteLater
        // because a click inside that very row may have led to this call and still be on the
        // stack.
        QLayoutItem *item = m_layout->takeAt(0);
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (int i = 0; i < rows.size(); ++i)
        m_layout->insertWidget(i, rows.at(i));
}

QList<QWidget *> RowList::rows() const
{
    QList<QWidget *> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget *w = m_layout->itemAt(i)->widget())
            out.append(w);
    return out;
}

PermissionPrompt *unreadableFolderPrompt(const QString &symbol, std::function<void()> choose)
{
    return new PermissionPrompt(symbol, QStringLiteral("Velmora can't read the calendar folder."),
        QStringLiteral("Choose Calendar Folder…"), [choose = std::move(choose)] {
            // Calling an empty std::function throws, so a missing callback makes the button do
            // nothing.
            if (choose)
                choose();
        });
}

} // namespace TodayKit
