#include "today/ui/page_kit.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/labels.h"
#include "components/notch_theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace TodayStyle {

QColor color(const Rgba &rgba, double opacity)
{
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

QString shortTime(const QTime &time)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Some locales (C among them) put seconds in their short form; the panel never shows them.
    static const QRegularExpression seconds(QStringLiteral("[.:]s+"));
    format.remove(seconds);
    return locale.toString(time, format);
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
    update();
}

QSize JoinButton::sizeHint() const
{
    const QFontMetricsF fm(joinFont());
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
        r = QRectF(c.x() - r.width() * 0.48, c.y() - r.height() * 0.48, r.width() * 0.96, r.height() * 0.96);
    }
    const QColor fill = m_prominent ? QColor(Qt::white) : color(NotchPalette::surfaceStrong);
    const QColor text = m_prominent ? QColor(Qt::black) : color(NotchPalette::label);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QFontMetricsF fm(joinFont());
    double x = r.left() + 10;
    const double s = fm.height() * 0.9;
    Icons::paint(p, QRectF(x, r.center().y() - s / 2, s, s), QStringLiteral("video.fill"), s, text);
    x += fm.height() + 5;
    p.setFont(joinFont());
    p.setPen(text);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// --- EmptyState ------------------------------------------------------------------------------

::EmptyState *emptyState(const QString &symbol, const QString &text, const QString &subtitle)
{
    auto *empty = new ::EmptyState(KitStyle::compactEmptyState(), symbol, text,
        subtitle.isEmpty() ? std::nullopt : std::optional<QString>(subtitle));
    empty->setMinimumHeight(90);
    return empty;
}

// --- PermissionPrompt ------------------------------------------------------------------------

PermissionPrompt::PermissionPrompt(
    QString symbol, QString text, const QString &button, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_text(std::move(text))
    , m_button(new ProminentChip(ButtonLabel {button, QString()}, std::move(action), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(3);
    layout->addSpacing(70);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch(2);
}

void PermissionPrompt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double icon = 28;
    const double y = m_button->y() - 70;
    Icons::paint(
        p, QRectF(width() / 2.0 - icon / 2, y, icon, icon), m_symbol, icon, color(NotchPalette::secondaryLabel));
    p.setFont(body());
    p.setPen(color(NotchPalette::secondaryLabel));
    p.drawText(QRectF(0, y + icon + 10, width(), 20), Qt::AlignHCenter | Qt::AlignTop, m_text);
}

// --- RowFrame --------------------------------------------------------------------------------

RowFrame::RowFrame(QWidget *parent)
    : InteractiveWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowFrame::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void RowFrame::onStateChanged(State was)
{
    InteractiveWidget::onStateChanged(was);
    if (was.testFlag(StateFlag::Over) != isOver())
        emit hoverChanged(isOver());
}

void RowFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double fill = m_highlighted ? m_selectedFill : (isOver() ? m_hoverFill : 0);
    if (fill > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(NotchPalette::label, fill));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    if (m_separator && !m_highlighted && !isOver())
        p.fillRect(QRectF(8, height() - 1, width() - 16, 1), color(NotchPalette::hairline));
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
    m_layout->addStretch(1);
    setWidget(m_content);
    // The panel shows through: neither the viewport nor the content paints a background.
    viewport()->setAutoFillBackground(false);
    m_content->setAutoFillBackground(false);
}

void RowList::setRows(const QList<QWidget *> &rows)
{
    while (m_layout->count() > 1) {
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

// --- TextLine --------------------------------------------------------------------------------

TextLine::TextLine(QFont font, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_font(std::move(font))
    , m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TextLine::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void TextLine::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void TextLine::setStrikeThrough(bool strike)
{
    m_strike = strike;
    update();
}

void TextLine::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
}

QSize TextLine::sizeHint() const
{
    const QFontMetrics fm(m_font);
    return QSize(fm.horizontalAdvance(m_text) + 2, fm.height());
}

QSize TextLine::minimumSizeHint() const
{
    return QSize(20, QFontMetrics(m_font).height());
}

int TextLine::heightForWidth(int width) const
{
    return int(wrapped(width).size()) * QFontMetrics(m_font).lineSpacing();
}

QStringList TextLine::wrapped(int width) const
{
    const QFontMetrics fm(m_font);
    QStringList lines;
    if (m_maxLines == 1) {
        lines << fm.elidedText(m_text, Qt::ElideRight, width);
        return lines;
    }
    QString flat = m_text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, m_font);
    layout.beginLayout();
    qsizetype consumed = 0;
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            lines << fm.elidedText(flat.mid(line.textStart()), Qt::ElideRight, width);
            consumed = flat.size();
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    Q_UNUSED(consumed);
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

void TextLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont f = m_font;
    f.setStrikeOut(m_strike);
    p.setFont(f);
    p.setPen(m_color);
    const int lineHeight = QFontMetrics(m_font).lineSpacing();
    int y = 0;
    for (const QString &line : wrapped(width())) {
        p.drawText(QRect(0, y, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace TodayKit
