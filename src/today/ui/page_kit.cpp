#include "today/ui/page_kit.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/notch_theme.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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

namespace {

void strokeCircle(QPainter &p, const QRectF &r, const QColor &c, double width)
{
    p.setPen(QPen(c, width));
    p.setBrush(Qt::NoBrush);
    const double inset = width / 2;
    p.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
}

QPainterPath check(const QRectF &r)
{
    QPainterPath path;
    path.moveTo(r.left() + r.width() * 0.28, r.top() + r.height() * 0.52);
    path.lineTo(r.left() + r.width() * 0.44, r.top() + r.height() * 0.67);
    path.lineTo(r.left() + r.width() * 0.72, r.top() + r.height() * 0.36);
    return path;
}

QPainterPath calendarOutline(const QRectF &r, double w)
{
    QPainterPath path;
    const QRectF body(r.left() + w, r.top() + r.height() * 0.16, r.width() - 2 * w, r.height() * 0.78);
    path.addRoundedRect(body, r.width() * 0.14, r.width() * 0.14);
    path.moveTo(body.left(), body.top() + body.height() * 0.28);
    path.lineTo(body.right(), body.top() + body.height() * 0.28);
    path.moveTo(r.left() + r.width() * 0.3, r.top() + w);
    path.lineTo(r.left() + r.width() * 0.3, body.top() + w * 2);
    path.moveTo(r.left() + r.width() * 0.7, r.top() + w);
    path.lineTo(r.left() + r.width() * 0.7, body.top() + w * 2);
    return path;
}

QPainterPath bell(const QRectF &r)
{
    QPainterPath path;
    const double cx = r.center().x();
    path.moveTo(r.left() + r.width() * 0.16, r.top() + r.height() * 0.74);
    path.cubicTo(r.left() + r.width() * 0.26, r.top() + r.height() * 0.6, r.left() + r.width() * 0.24,
        r.top() + r.height() * 0.14, cx, r.top() + r.height() * 0.14);
    path.cubicTo(r.right() - r.width() * 0.24, r.top() + r.height() * 0.14, r.right() - r.width() * 0.26,
        r.top() + r.height() * 0.6, r.right() - r.width() * 0.16, r.top() + r.height() * 0.74);
    path.closeSubpath();
    path.addEllipse(QPointF(cx, r.top() + r.height() * 0.84), r.width() * 0.09, r.width() * 0.09);
    return path;
}

} // namespace

void paintSymbol(QPainter &p, const QString &name, const QRectF &rect, const QColor &c)
{
    const double fit = std::min(rect.width(), rect.height());
    if (Icons::has(name)) {
        Icons::paint(p, rect, name, fit, c);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    const QRectF r(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const double w = std::max(1.0, side / 12);
    QPen pen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (name == QLatin1String("circle")) {
        strokeCircle(p, r, c, std::max(1.0, side / 16));
    } else if (name == QLatin1String("checkmark.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(r);
        p.setPen(QPen(Qt::black, w * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(check(r));
    } else if (name == QLatin1String("checkmark.circle") || name == QLatin1String("checklist.checked")) {
        strokeCircle(p, r, c, w);
        p.setPen(pen);
        p.drawPath(check(r));
    } else if (name == QLatin1String("plus.circle.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(r);
        p.setPen(QPen(Qt::black, w * 1.3, Qt::SolidLine, Qt::RoundCap));
        const QPointF m = r.center();
        p.drawLine(QPointF(m.x() - side * 0.24, m.y()), QPointF(m.x() + side * 0.24, m.y()));
        p.drawLine(QPointF(m.x(), m.y() - side * 0.24), QPointF(m.x(), m.y() + side * 0.24));
    } else if (name == QLatin1String("trash")) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QRectF can(r.left() + side * 0.22, r.top() + side * 0.28, side * 0.56, side * 0.64);
        p.drawRoundedRect(can, side * 0.06, side * 0.06);
        p.drawLine(QPointF(r.left() + side * 0.12, r.top() + side * 0.24),
            QPointF(r.right() - side * 0.12, r.top() + side * 0.24));
        p.drawLine(QPointF(r.left() + side * 0.4, r.top() + side * 0.1),
            QPointF(r.right() - side * 0.4, r.top() + side * 0.1));
        p.drawLine(
            QPointF(can.center().x(), can.top() + side * 0.14), QPointF(can.center().x(), can.bottom() - side * 0.12));
    } else if (name.startsWith(QLatin1String("calendar"))) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(calendarOutline(r, w));
        if (name.endsWith(QLatin1String("exclamationmark"))) {
            const QPointF m(r.center().x(), r.top() + r.height() * 0.66);
            p.drawLine(QPointF(m.x(), m.y() - side * 0.14), QPointF(m.x(), m.y() + side * 0.05));
            p.drawPoint(QPointF(m.x(), m.y() + side * 0.16));
        }
    } else if (name == QLatin1String("sun.max")) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const QPointF m = r.center();
        p.drawEllipse(m, side * 0.2, side * 0.2);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(m.x() + std::cos(a) * side * 0.33, m.y() + std::sin(a) * side * 0.33),
                QPointF(m.x() + std::cos(a) * side * 0.46, m.y() + std::sin(a) * side * 0.46));
        }
    } else if (name.startsWith(QLatin1String("bell"))) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(bell(r));
        if (name.endsWith(QLatin1String("slash")))
            p.drawLine(QPointF(r.left() + side * 0.12, r.top() + side * 0.1),
                QPointF(r.right() - side * 0.12, r.bottom() - side * 0.06));
    } else if (name == QLatin1String("video.fill")) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(QRectF(r.left(), r.top() + side * 0.25, side * 0.64, side * 0.5), side * 0.1, side * 0.1);
        QPolygonF lens;
        lens << QPointF(r.left() + side * 0.68, r.center().y()) << QPointF(r.right(), r.top() + side * 0.27)
             << QPointF(r.right(), r.bottom() - side * 0.27);
        p.drawPolygon(lens);
    } else if (name == QLatin1String("mappin.and.ellipse")) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(r.center().x(), r.top() + side * 0.3), side * 0.17, side * 0.17);
        p.drawLine(QPointF(r.center().x(), r.top() + side * 0.47), QPointF(r.center().x(), r.top() + side * 0.8));
        p.drawEllipse(QPointF(r.center().x(), r.top() + side * 0.82), side * 0.4, side * 0.1);
    } else if (name == QLatin1String("square.and.pencil")) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        QPainterPath box;
        box.moveTo(r.left() + side * 0.5, r.top() + side * 0.18);
        box.lineTo(r.left() + side * 0.14, r.top() + side * 0.18);
        box.lineTo(r.left() + side * 0.14, r.bottom() - side * 0.1);
        box.lineTo(r.right() - side * 0.18, r.bottom() - side * 0.1);
        box.lineTo(r.right() - side * 0.18, r.top() + side * 0.5);
        p.drawPath(box);
        p.drawLine(QPointF(r.left() + side * 0.42, r.top() + side * 0.58),
            QPointF(r.right() - side * 0.08, r.top() + side * 0.08));
    } else {
        strokeCircle(p, r, c, w);
    }
    p.restore();
}

} // namespace TodayStyle

using namespace TodayStyle;

namespace TodayKit {

// --- Pressable -------------------------------------------------------------------------------

Pressable::Pressable(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void Pressable::trigger()
{
    if (m_action)
        m_action();
}

void Pressable::enterEvent(QEnterEvent *event)
{
    m_over = true;
    update();
    QWidget::enterEvent(event);
}

void Pressable::leaveEvent(QEvent *event)
{
    m_over = false;
    update();
    QWidget::leaveEvent(event);
}

void Pressable::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_down = true;
    update();
}

void Pressable::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_down)
        return QWidget::mouseReleaseEvent(event);
    m_down = false;
    update();
    if (rect().contains(event->position().toPoint()))
        trigger();
}

// --- SymbolButton ----------------------------------------------------------------------------

SymbolButton::SymbolButton(QString symbol, double pointSize, QColor color, QWidget *parent)
    : Pressable(parent)
    , m_symbol(std::move(symbol))
    , m_size(pointSize)
    , m_color(std::move(color))
{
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
    const QRectF r(QPointF(0, 0), QSizeF(m_size, m_size));
    paintSymbol(p, m_symbol, r.translated(QRectF(rect()).center() - r.center()), c);
}

// --- JoinButton ------------------------------------------------------------------------------

namespace {
QFont joinFont()
{
    return themeFont(11, QFont::DemiBold);
}
} // namespace

JoinButton::JoinButton(QString text, QWidget *parent)
    : Pressable(parent)
    , m_text(std::move(text))
{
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
    paintSymbol(p, QStringLiteral("video.fill"), QRectF(x, r.center().y() - s / 2, s, s), text);
    x += fm.height() + 5;
    p.setFont(joinFont());
    p.setPen(text);
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

// --- EmptyState ------------------------------------------------------------------------------

EmptyState::EmptyState(QString symbol, QString text, QString subtitle, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_text(std::move(text))
    , m_subtitle(std::move(subtitle))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(90);
}

void EmptyState::set(const QString &symbol, const QString &text, const QString &subtitle)
{
    m_symbol = symbol;
    m_text = text;
    m_subtitle = subtitle;
    update();
}

void EmptyState::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF title(themeFont(13, QFont::DemiBold));
    const QFontMetricsF sub(caption());
    const double icon = 26;
    const double total = icon + 10 + title.height() + (m_subtitle.isEmpty() ? 0 : 3 + sub.height());
    double y = (height() - total) / 2;
    paintSymbol(p, m_symbol, QRectF(width() / 2.0 - icon / 2, y, icon, icon), color(NotchPalette::tertiaryLabel));
    y += icon + 10;
    p.setFont(themeFont(13, QFont::DemiBold));
    p.setPen(color(NotchPalette::secondaryLabel));
    p.drawText(QRectF(0, y, width(), title.height()), Qt::AlignHCenter | Qt::AlignTop, m_text);
    if (!m_subtitle.isEmpty()) {
        y += title.height() + 3;
        p.setFont(caption());
        p.setPen(color(NotchPalette::tertiaryLabel));
        p.drawText(QRectF(0, y, width(), sub.height()), Qt::AlignHCenter | Qt::AlignTop, m_subtitle);
    }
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
    paintSymbol(p, m_symbol, QRectF(width() / 2.0 - icon / 2, y, icon, icon), color(NotchPalette::secondaryLabel));
    p.setFont(body());
    p.setPen(color(NotchPalette::secondaryLabel));
    p.drawText(QRectF(0, y + icon + 10, width(), 20), Qt::AlignHCenter | Qt::AlignTop, m_text);
}

// --- RowFrame --------------------------------------------------------------------------------

RowFrame::RowFrame(QWidget *parent)
    : QWidget(parent)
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

void RowFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double fill = m_highlighted ? m_selectedFill : (m_hovering ? m_hoverFill : 0);
    if (fill > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(color(NotchPalette::label, fill));
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    if (m_separator && !m_highlighted && !m_hovering)
        p.fillRect(QRectF(8, height() - 1, width() - 16, 1), color(NotchPalette::hairline));
}

void RowFrame::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    emit hoverChanged(true);
    QWidget::enterEvent(event);
}

void RowFrame::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    emit hoverChanged(false);
    QWidget::leaveEvent(event);
}

void RowFrame::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release come back here rather than to the list.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void RowFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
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
