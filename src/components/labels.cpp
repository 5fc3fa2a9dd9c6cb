#include "components/labels.h"

#include "components/buttons.h"
#include "components/icons.h"
#include "components/shaped_line.h"
#include "core/notch_state.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
int ceilInt(double v)
{
    return int(std::ceil(v));
}

void drawElided(QPainter &p, const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
    Qt::Alignment alignment)
{
    const QFontMetricsF fm(font);
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, int(alignment) | Qt::TextSingleLine, fm.elidedText(text, Qt::ElideRight, rect.width()));
}
void paintCapsuleTag(
    QPainter &p, const QRectF &r, const QString &text, const QFont &font, const QColor &color, double fillOpacity)
{
    p.setPen(Qt::NoPen);
    p.setBrush(NotchTheme::withOpacity(color, fillOpacity));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(font);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}
} // namespace

QString elideKeepingEnd(const QString &text, const QFontMetricsF &metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    const double room = width - metrics.horizontalAdvance(ellipsis);
    if (room <= 0)
        return metrics.horizontalAdvance(ellipsis) <= width ? ellipsis : QString();
    // About a quarter of the room for the start, the rest for the end, whole characters each
    // (never half a surrogate pair).
    const auto fits = [&](const QString &s, double w) { return metrics.horizontalAdvance(s) <= w; };
    const auto step = [&](qsizetype i, int dir) {
        i += dir;
        if (i > 0 && i < text.size() && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
            i += dir;
        return i;
    };
    qsizetype head = 0;
    for (qsizetype next = step(0, 1); next <= text.size() && fits(text.left(next), room * 0.25); next = step(next, 1))
        head = next;
    if (head == 0 && text.size() > 1 && fits(text.left(step(0, 1)), room / 2))
        head = step(0, 1); // one letter of the start, when it is narrow enough
    const double tailRoom = room - metrics.horizontalAdvance(text.left(head));
    qsizetype tail = text.size();
    for (qsizetype next = step(text.size(), -1); next > head && fits(text.mid(next), tailRoom); next = step(next, -1))
        tail = next;
    return text.left(head) + ellipsis + text.mid(tail);
}

TabularLine tabularLayout(const QString &text, const QFontMetricsF &metrics)
{
    double cell = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        cell = std::max(cell, metrics.horizontalAdvance(QChar(d)));
    TabularLine out;
    out.x.reserve(text.size());
    double x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.x << x;
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size()) {
            out.x << x;
            x += metrics.horizontalAdvance(text.mid(i, 2));
            ++i;
        } else {
            x += ch.isDigit() && ch.unicode() < 128 ? cell : metrics.horizontalAdvance(ch);
        }
    }
    out.width = x;
    return out;
}

void drawTabular(QPainter &p, double left, double baseline, const QString &text, const TabularLine &layout)
{
    const QFontMetricsF fm(p.font());
    double cell = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        cell = std::max(cell, fm.horizontalAdvance(QChar(d)));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isLowSurrogate())
            continue;
        const QString unit = ch.isHighSurrogate() ? text.mid(i, 2) : QString(ch);
        double x = left + layout.x.at(i);
        if (ch.isDigit() && ch.unicode() < 128)
            x += (cell - fm.horizontalAdvance(ch)) / 2;
        p.drawText(QPointF(x, baseline), unit);
    }
}

// --- TextLine

struct TextLine::Shown
{
    QSize size;
    QFont font; // the single line's, perhaps shrunk
    std::vector<ShapedLine> lines;
};

TextLine::TextLine(QString text, QFont font, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_font(std::move(font))
    , m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    updateDrawn();
}

void TextLine::updateDrawn()
{
    const qsizetype limit = kDrawnPerLine * m_maxLines;
    if (m_text.size() <= limit) {
        m_drawn = m_text;
        return;
    }
    qsizetype keep = limit;
    if (m_text.at(keep - 1).isHighSurrogate())
        --keep;
    m_drawn = m_text.left(keep) + QChar(0x2026);
}

TextLine::~TextLine() = default;

void TextLine::reshape()
{
    m_shown.reset();
}

void TextLine::setText(const QString &text)
{
    setText(text, true);
}

void TextLine::setText(const QString &text, bool roll)
{
    if (text == m_text)
        return;
    // The layout hears of a new text only when it asks for other room: a line whose width the
    // layout ignores (a figure refreshed every second or two), or that keeps its width, leaves
    // every geometry as it was.
    const bool measured = m_maxLines > 1 || sizePolicy().horizontalPolicy() != QSizePolicy::Ignored;
    const int widthBefore = measured ? sizeHint().width() : 0;
    if (roll && m_rollValue && !m_text.isEmpty() && !text.isEmpty() && isVisible()) {
        m_previous = m_text;
        m_rollValue->snapTo(0);
        m_rollValue->setTarget(1);
    }
    m_text = text;
    m_advance.reset();
    updateDrawn();
    reshape();
    if (m_maxLines > 1 || (measured && sizeHint().width() != widthBefore))
        updateGeometry();
    update();
}

void TextLine::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TextLine::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void TextLine::setStrikeThrough(bool strike)
{
    if (strike == m_font.strikeOut())
        return;
    m_font.setStrikeOut(strike);
    m_advance.reset();
    reshape();
    update();
}

void TextLine::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    m_advance.reset();
    updateDrawn();
    reshape();
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(m_maxLines > 1);
    // A fixed vertical policy would hold a wrapping text to the one line of its size hint.
    policy.setVerticalPolicy(m_maxLines > 1 ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

void TextLine::setBreakLongWords(bool on)
{
    m_breakLongWords = on;
    reshape();
    updateGeometry();
    update();
}

void TextLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reshape();
}

double TextLine::fullAdvance() const
{
    if (!m_advance)
        m_advance = QFontMetricsF(m_font).horizontalAdvance(m_drawn);
    return *m_advance;
}

const TextLine::Shown &TextLine::shown() const
{
    if (m_shown && m_shown->size == size())
        return *m_shown;
    auto s = std::make_unique<Shown>();
    s->size = size();
    // The same strings drawElided() would draw.
    if (m_maxLines > 1) {
        s->font = m_font;
        const QFontMetricsF fm(m_font);
        for (const QString &line : wrapped(width())) {
            s->lines.emplace_back();
            s->lines.back().set(fm.elidedText(line, Qt::ElideRight, width()), m_font, this);
        }
    } else {
        s->font = oneLineFont();
        s->lines.emplace_back();
        s->lines.back().set(QFontMetricsF(s->font).elidedText(m_drawn, Qt::ElideRight, width()), s->font, this);
    }
    m_shown = std::move(s);
    return *m_shown;
}

int TextLine::lineHeight() const
{
    return ceilInt(QFontMetricsF(m_font).height());
}

QSize TextLine::sizeHint() const
{
    return {ceilInt(m_tabular ? lineWidth(m_drawn, m_font) : fullAdvance()), lineHeight()};
}

double TextLine::lineWidth(const QString &text, const QFont &font) const
{
    const QFontMetricsF fm(font);
    return m_tabular ? tabularLayout(text, fm).width : fm.horizontalAdvance(text);
}

double TextLine::baselineFor(const QFont &font) const
{
    const QFontMetricsF fm(font);
    if (m_alignment & Qt::AlignBottom)
        return height() - QFontMetricsF(m_font).descent(); // a shrunk line keeps the full one's
    if (m_alignment & Qt::AlignTop)
        return fm.ascent();
    return (height() - fm.height()) / 2 + fm.ascent();
}

void TextLine::setMonospacedDigits(bool on)
{
    m_tabular = on;
    reshape();
    updateGeometry();
    update();
}

QSize TextLine::minimumSizeHint() const
{
    // A whole line may still be drawn smaller, down to its minimum scale.
    return {m_whole ? ceilInt(sizeHint().width() * m_minimumScale) : 0, lineHeight()};
}

void TextLine::setWhole(bool on)
{
    if (m_whole == on)
        return;
    m_whole = on;
    updateGeometry();
}

int TextLine::heightForWidth(int width) const
{
    return int(wrapped(width).size()) * lineHeight();
}

QStringList TextLine::wrapped(double width) const
{
    if (m_maxLines == 1)
        return {m_drawn};
    const QFontMetricsF fm(m_font);
    const QChar ellipsis(0x2026);
    // Line breaks of the text stay forced breaks; the last line allowed ends in "…" when any
    // text is left over, even a whole paragraph that would fit.
    QString text = m_drawn;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QStringList lines;
    QTextLayout layout(text, m_font);
    QTextOption option;
    option.setWrapMode(m_breakLongWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < m_maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
        if (lines.size() == m_maxLines - 1 && !text.mid(end).trimmed().isEmpty()) {
            // The rest of this paragraph goes on this line, cut; later paragraphs are dropped.
            const int breakAt = text.indexOf(QChar::LineSeparator, line.textStart());
            const QString paragraph
                = text.mid(line.textStart(), breakAt < 0 ? -1 : breakAt - line.textStart()).trimmed();
            shown = fm.elidedText(paragraph, Qt::ElideRight, width);
            if (!shown.endsWith(ellipsis)) {
                while (!shown.isEmpty() && fm.horizontalAdvance(shown + ellipsis) > width)
                    shown.chop(1);
                shown = shown.trimmed() + ellipsis;
            }
        }
        // A word wider than the line is drawn cut; the list says so too.
        lines << fm.elidedText(shown, Qt::ElideRight, width);
    }
    layout.endLayout();
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QStringList TextLine::shownLines() const
{
    if (m_maxLines > 1)
        return wrapped(width());
    // What paintEvent draws: the line shrunk as far as allowed, then cut.
    return {shown().lines.front().text()};
}

QFont TextLine::oneLineFont() const
{
    const double full = m_tabular ? lineWidth(m_drawn, m_font) : fullAdvance();
    if (m_minimumScale >= 1.0 || full <= width())
        return m_font;
    const double scale = std::max(m_minimumScale, width() / full);
    QFont font = m_font;
    if (m_font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(m_font.pixelSize() * scale)));
    else
        font.setPointSizeF(std::max(1.0, m_font.pointSizeF() * scale));
    return font;
}

void TextLine::setMinimumScale(double scale)
{
    m_minimumScale = std::clamp(scale, 0.0, 1.0);
    reshape();
    update();
}

void TextLine::setRoll(Roll roll)
{
    m_roll = roll;
    if (roll == Roll::none)
        m_rollValue.reset();
    else if (!m_rollValue)
        m_rollValue = std::make_unique<Anim::SpringValue>(NotchTheme::snappy, 1, [this] { update(); });
}

bool TextLine::isRolling() const
{
    return m_rollValue && m_rollValue->isMoving();
}

bool TextLine::paintRoll(QPainter &p)
{
    if (!isRolling() || m_maxLines > 1)
        return false;
    const QFontMetricsF fm(m_font);
    const TabularLine oldLayout = tabularLayout(m_previous, fm);
    const TabularLine newLayout = tabularLayout(m_text, fm);
    const double oldWidth = lineWidth(m_previous, m_font);
    const double newWidth = lineWidth(m_text, m_font);
    // Where a character starts in either text, and how it is drawn.
    const auto startOf = [&](const QString &text, const TabularLine &layout, qsizetype i) {
        return m_tabular ? layout.x.at(i) : fm.horizontalAdvance(text.left(i));
    };
    double cell = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        cell = std::max(cell, fm.horizontalAdvance(QChar(d)));
    const auto drawChar = [&](const QString &text, qsizetype i, double x, double y) {
        const QChar ch = text.at(i);
        if (m_tabular && ch.isDigit() && ch.unicode() < 128)
            x += (cell - fm.horizontalAdvance(ch)) / 2;
        p.drawText(QPointF(x, y), QString(ch));
    };
    if (std::max(oldWidth, newWidth) > width())
        return false; // a shrunk or cut line just changes
    const double t = std::clamp(m_rollValue->value(), 0.0, 1.0);
    const double dir = m_roll == Roll::up ? -1 : 1; // where the old character goes
    const double travel = fm.height() * 0.6;
    const auto left = [&](double w) {
        if (m_alignment & Qt::AlignRight)
            return width() - w;
        if (m_alignment & Qt::AlignHCenter)
            return (width() - w) / 2;
        return 0.0;
    };
    // The baseline drawText() would use for the whole line.
    const double baseline = baselineFor(m_font);
    p.setFont(m_font);
    p.setPen(m_color);
    // Characters pair up from the end that stays put: the right end of right-aligned numbers.
    const bool fromRight = (m_alignment & Qt::AlignRight) != 0;
    const qsizetype n = std::max(m_previous.size(), m_text.size());
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype io = fromRight ? m_previous.size() - 1 - k : k;
        const qsizetype in = fromRight ? m_text.size() - 1 - k : k;
        const bool hasOld = io >= 0 && io < m_previous.size();
        const bool hasNew = in >= 0 && in < m_text.size();
        const double xo = hasOld ? left(oldWidth) + startOf(m_previous, oldLayout, io) : 0;
        const double xn = hasNew ? left(newWidth) + startOf(m_text, newLayout, in) : 0;
        // Digits are not all equally wide: a character that stays moves at most a little.
        if (hasOld && hasNew && m_previous.at(io) == m_text.at(in) && std::abs(xo - xn) < 2) {
            p.setOpacity(1);
            drawChar(m_text, in, xn, baseline);
            continue;
        }
        if (hasOld) {
            p.setOpacity(1 - t);
            drawChar(m_previous, io, xo, baseline + dir * travel * t);
        }
        if (hasNew) {
            p.setOpacity(t);
            drawChar(m_text, in, xn, baseline - dir * travel * (1 - t));
        }
    }
    return true;
}

bool TextLine::paintTabular(QPainter &p)
{
    if (!m_tabular || m_maxLines > 1 || isRolling())
        return false;
    const QFont font = oneLineFont();
    if (lineWidth(m_text, font) > width())
        return false; // cut with an ellipsis as any text
    const TabularLine layout = tabularLayout(m_text, QFontMetricsF(font));
    double left = 0;
    if (m_alignment & Qt::AlignRight)
        left = width() - layout.width;
    else if (m_alignment & Qt::AlignHCenter)
        left = (width() - layout.width) / 2;
    p.setFont(font);
    p.setPen(m_color);
    drawTabular(p, left, baselineFor(font), m_text, layout);
    return true;
}

void TextLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (paintTabular(p))
        return;
    if (paintRoll(p))
        return;
    const Shown &s = shown();
    p.setPen(m_color);
    if (m_maxLines > 1) {
        const int step = lineHeight();
        double y = 0;
        for (const ShapedLine &line : s.lines) {
            line.draw(p, QRectF(0, y, width(), step), m_alignment);
            y += step;
        }
        return;
    }
    QRectF r = rect();
    // A shrunk bottom-aligned line keeps the baseline it has at full size.
    if (s.font != m_font && (m_alignment & Qt::AlignBottom))
        r.setBottom(r.bottom() - (QFontMetricsF(m_font).descent() - QFontMetricsF(s.font).descent()));
    s.lines.front().draw(p, r, m_alignment);
}

// --- SymbolView

SymbolView::SymbolView(QString symbol, double side, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_symbol(std::move(symbol))
    , m_side(side)
    , m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    return {ceilInt(m_side), ceilInt(m_side)};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Icons::paint(p, rect(), m_symbol, m_side, m_color);
}

// --- StatusTag

StatusTag::StatusTag(QString text, QColor color, bool uppercased, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::statusTag())
    , m_text(std::move(text))
    , m_color(std::move(color))
    , m_uppercased(uppercased)
    , m_upperFont(m_st.upperFont)
{
    m_upperFont.setLetterSpacing(QFont::AbsoluteSpacing, m_st.upperTracking);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusTag::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void StatusTag::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QString StatusTag::shownText() const
{
    return m_uppercased ? m_text.toUpper() : m_text;
}

const QFont &StatusTag::shownFont() const
{
    return m_uppercased ? m_upperFont : m_st.plainFont;
}

QSize StatusTag::sizeHint() const
{
    const QFontMetricsF fm(shownFont());
    return {ceilInt(fm.horizontalAdvance(shownText()) + 2 * m_st.paddingH), ceilInt(fm.height() + 2 * m_st.paddingV)};
}

double StatusTag::plainWidth(const QString &text)
{
    const KitStyle::StatusTag &st = KitStyle::statusTag();
    return QFontMetricsF(st.plainFont).horizontalAdvance(text) + 2 * st.paddingH;
}

double StatusTag::paintPlain(QPainter &p, double x, double centreY, const QString &text, const QColor &color)
{
    const KitStyle::StatusTag &st = KitStyle::statusTag();
    const QFontMetricsF fm(st.plainFont);
    const double w = plainWidth(text);
    const double h = fm.height() + 2 * st.paddingV;
    paintCapsuleTag(p, QRectF(x, centreY - h / 2, w, h), text, st.plainFont, color, st.fillOpacity);
    return w;
}

void StatusTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCapsuleTag(p, rect(), shownText(), shownFont(), m_color, m_st.fillOpacity);
}

// --- SectionTitle

SectionTitle::SectionTitle(QString title, std::optional<QString> icon, QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    const KitStyle::SectionTitle &st = KitStyle::sectionTitle();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(st.spacing));
    if (icon)
        row->addWidget(new SymbolView(*icon, st.iconSide, st.color, this), 0, Qt::AlignVCenter);
    m_title = new TextLine(std::move(title), st.titleFont, st.color, this);
    m_title->setWhole(true);
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignVCenter);
}

// --- Eyebrow

Eyebrow::Eyebrow(QString text, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::eyebrow())
    , m_text(text.toUpper())
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void Eyebrow::setText(const QString &text)
{
    m_text = text.toUpper();
    updateGeometry();
    update();
}

QSize Eyebrow::sizeHint() const
{
    const QFontMetricsF fm(m_st.font);
    return {ceilInt(fm.horizontalAdvance(m_text)), ceilInt(fm.height())};
}

void Eyebrow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawElided(p, rect(), m_text, m_st.font, m_st.color, Qt::AlignLeft | Qt::AlignVCenter);
}

// --- Hairlines

HairlineH::HairlineH(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(KitStyle::hairline().thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize HairlineH::sizeHint() const
{
    return {0, KitStyle::hairline().thickness};
}

void HairlineH::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), KitStyle::hairline().color);
}

HairlineV::HairlineV(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(KitStyle::hairline().thickness);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize HairlineV::sizeHint() const
{
    return {KitStyle::hairline().thickness, 0};
}

void HairlineV::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), KitStyle::hairline().color);
}

// --- TitleSubtitle

TitleSubtitle::TitleSubtitle(QString title, std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::titleSubtitle())
    , m_title(std::move(title))
    , m_subtitle(std::move(subtitle))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TitleSubtitle::setTitle(const QString &title)
{
    m_title = title;
    updateGeometry();
    update();
}

void TitleSubtitle::setSubtitle(std::optional<QString> subtitle)
{
    m_subtitle = std::move(subtitle);
    updateGeometry();
    update();
}

QSize TitleSubtitle::sizeHint() const
{
    const QFontMetricsF title(m_st.titleFont);
    double width = title.horizontalAdvance(m_title);
    double height = title.height();
    if (m_subtitle) {
        const QFontMetricsF sub(m_st.subtitleFont);
        width = std::max(width, sub.horizontalAdvance(*m_subtitle));
        height += m_st.spacing + sub.height();
    }
    return {ceilInt(width), ceilInt(height)};
}

QSize TitleSubtitle::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void TitleSubtitle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFontMetricsF title(m_st.titleFont);
    const QRectF titleRect(0, 0, width(), title.height());
    drawElided(p, titleRect, m_title, m_st.titleFont, m_st.titleColor, Qt::AlignLeft | Qt::AlignTop);
    if (m_subtitle) {
        const QFontMetricsF sub(m_st.subtitleFont);
        const QRectF subRect(0, titleRect.bottom() + m_st.spacing, width(), sub.height());
        drawElided(p, subRect, *m_subtitle, m_st.subtitleFont, m_st.subtitleColor, Qt::AlignLeft | Qt::AlignTop);
    }
}

// --- EmptyState

EmptyState::EmptyState(QString icon, QString text, std::optional<QString> subtitle, QWidget *parent)
    : EmptyState(KitStyle::emptyState(), std::move(icon), std::move(text), std::move(subtitle), parent)
{ }

EmptyState::EmptyState(
    const KitStyle::EmptyState &st, QString icon, QString text, std::optional<QString> subtitle, QWidget *parent)
    : QWidget(parent)
    , m_st(st)
    , m_icon(std::move(icon))
    , m_text(std::move(text))
    , m_subtitle(std::move(subtitle))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(st.minimumHeight);
}

void EmptyState::setContent(QString icon, QString text, std::optional<QString> subtitle)
{
    m_icon = std::move(icon);
    m_text = std::move(text);
    m_subtitle = std::move(subtitle);
    updateGeometry();
    update();
}

double EmptyState::contentHeight() const
{
    double height = m_st.iconSide + m_st.iconBottomPadding + m_st.spacing + QFontMetricsF(m_st.textFont).height();
    if (m_subtitle)
        height += m_st.spacing + QFontMetricsF(m_st.subtitleFont).height();
    return height;
}

QSize EmptyState::sizeHint() const
{
    double width = std::max(m_st.iconSide, QFontMetricsF(m_st.textFont).horizontalAdvance(m_text));
    if (m_subtitle)
        width = std::max(width, QFontMetricsF(m_st.subtitleFont).horizontalAdvance(*m_subtitle));
    return {ceilInt(width), ceilInt(contentHeight() + 2 * m_st.lift)};
}

void EmptyState::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    double y = (height() - std::ceil(contentHeight())) / 2.0 - m_st.lift;
    const double w = width();
    Icons::paint(p, QRectF(0, y, w, m_st.iconSide), m_icon, m_st.iconSide, m_st.iconColor);
    y += m_st.iconSide + m_st.iconBottomPadding + m_st.spacing;
    const QFontMetricsF text(m_st.textFont);
    drawElided(
        p, QRectF(0, y, w, text.height()), m_text, m_st.textFont, m_st.textColor, Qt::AlignHCenter | Qt::AlignTop);
    y += text.height() + m_st.spacing;
    if (m_subtitle) {
        const QFontMetricsF sub(m_st.subtitleFont);
        drawElided(p, QRectF(0, y, w, sub.height()), *m_subtitle, m_st.subtitleFont, m_st.subtitleColor,
            Qt::AlignHCenter | Qt::AlignTop);
    }
}

// --- PermissionPrompt

PermissionPrompt::PermissionPrompt(
    QString icon, QString text, QString button, std::function<void()> action, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::permissionPrompt())
    , m_icon(std::move(icon))
    , m_text(std::move(text))
    , m_button(new ProminentChip({std::move(button), {}}, std::move(action), this))
{
    // The symbol and message are painted in the space held above the button.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(3);
    column->addSpacing(int(buttonOffset()));
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addStretch(2);
}

double PermissionPrompt::buttonOffset() const
{
    return m_st.iconSide + m_st.spacing + m_st.textHeight + m_st.buttonGap;
}

void PermissionPrompt::setDetail(const QString &detail)
{
    if (detail == m_detail)
        return;
    m_detail = detail;
    update();
}

QString PermissionPrompt::shownDetail() const
{
    return QFontMetricsF(m_st.detailFont)
        .elidedText(m_detail, Qt::ElideMiddle, qMax(0.0, width() - 2 * m_st.detailInset));
}

void PermissionPrompt::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A detail line takes room above the message rather than crowding the button.
    const double y = m_button->y() - buttonOffset() - (m_detail.isEmpty() ? 0 : m_st.detailHeight);
    Icons::paint(p, QRectF(width() / 2.0 - m_st.iconSide / 2, y, m_st.iconSide, m_st.iconSide), m_icon, m_st.iconSide,
        m_st.iconColor);
    p.setFont(m_st.textFont);
    p.setPen(m_st.textColor);
    p.drawText(
        QRectF(0, y + m_st.iconSide + m_st.spacing, width(), m_st.textHeight), Qt::AlignHCenter | Qt::AlignTop, m_text);
    if (!m_detail.isEmpty()) {
        p.setFont(m_st.detailFont);
        p.setPen(m_st.detailColor);
        p.drawText(QRectF(0, y + m_st.iconSide + m_st.spacing + m_st.textHeight, width(), m_st.detailHeight),
            Qt::AlignHCenter | Qt::AlignTop, shownDetail());
    }
}

// --- QuickAddField

QuickAddField::QuickAddField(QString placeholder, std::function<void(const QString &)> onSubmit, QWidget *parent)
    : QWidget(parent)
    , m_st(KitStyle::quickAddField())
    , m_onSubmit(std::move(onSubmit))
    , m_edit(new QLineEdit(this))
    , m_focus(m_st.spring, 0, [this] { update(); })
{
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(m_st.font);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, m_st.textColor);
    pal.setColor(QPalette::PlaceholderText, m_st.placeholderColor);
    m_edit->setPalette(pal);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, &QuickAddField::submit);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(
        int(m_st.paddingH + m_st.iconSide + m_st.spacing), int(m_st.paddingV), int(m_st.paddingH), int(m_st.paddingV));
    row->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusProxy(m_edit);
}

QString QuickAddField::draft() const
{
    return m_edit->text();
}

void QuickAddField::setDraft(const QString &draft)
{
    m_edit->setText(draft);
}

void QuickAddField::submit()
{
    const QString trimmed = m_edit->text().trimmed();
    if (trimmed.isEmpty())
        return; // blank input stays as typed
    if (m_onSubmit)
        m_onSubmit(trimmed);
    m_edit->clear();
}

QColor QuickAddField::currentIconColor() const
{
    return NotchTheme::mix(m_st.iconIdle, m_st.iconFocused, m_focus.value());
}

QSize QuickAddField::sizeHint() const
{
    const QFontMetricsF fm(m_st.font);
    const double line = std::max(fm.height(), m_st.iconSide);
    return {ceilInt(2 * m_st.paddingH + m_st.iconSide + m_st.spacing + fm.averageCharWidth() * 20),
        ceilInt(line + 2 * m_st.paddingV)};
}

bool QuickAddField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn)
            m_focus.setTarget(1);
        else if (event->type() == QEvent::FocusOut)
            m_focus.setTarget(0);
    }
    return QWidget::eventFilter(watched, event);
}

void QuickAddField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_edit->setFocus(Qt::OtherFocusReason);
}

void QuickAddField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_st.fill);
    p.drawRoundedRect(rect(), m_st.radius, m_st.radius);
    const QRectF icon(m_st.paddingH, (height() - m_st.iconSide) / 2, m_st.iconSide, m_st.iconSide);
    Icons::paint(p, icon, m_st.symbol, m_st.iconSide, currentIconColor());
}

// --- RowBackground

RowBackground::RowBackground(QWidget *content, bool highlighted, bool separator, QWidget *parent)
    : InteractiveWidget(parent)
    , m_st(KitStyle::rowBackground())
    , m_content(content)
    , m_separator(separator)
    , m_highlighted(highlighted)
    , m_over(m_st.spring, 0, [this] { update(); })
    , m_highlight(m_st.spring, highlighted ? 1 : 0, [this] { update(); })
{
    setAttribute(Qt::WA_Hover);
    auto *padded = new QVBoxLayout(this);
    padded->setSpacing(0);
    if (content) {
        content->setParent(this);
        padded->addWidget(content);
    }
    m_padding = padded;
    updatePadding();
}

RowBackground::RowBackground(const KitStyle::RowBackground &st, QWidget *parent)
    : InteractiveWidget(parent)
    , m_st(st)
    , m_separator(true)
    , m_highlighted(false)
    , m_over(m_st.spring, 0, [this] { update(); })
    , m_highlight(m_st.spring, 0, [this] { update(); })
{
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowBackground::updatePadding()
{
    if (!m_padding)
        return;
    // The hairline sits below the padded content.
    const int line = m_separator ? KitStyle::hairline().thickness : 0;
    m_padding->setContentsMargins(
        int(m_st.paddingH), int(m_st.paddingV), int(m_st.paddingH), int(m_st.paddingV) + line);
}

void RowBackground::moveTo(Anim::SpringValue &value, double target)
{
    if (m_st.animated)
        value.setTarget(target);
    else
        value.snapTo(target);
    update();
}

void RowBackground::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    moveTo(m_highlight, highlighted ? 1 : 0);
}

void RowBackground::setSeparator(bool separator)
{
    if (m_separator == separator)
        return;
    m_separator = separator;
    updatePadding();
    update();
}

bool RowBackground::separatorShown() const
{
    return m_separator && !(m_st.separatorHidesWhenLit && (m_highlighted || isOver()));
}

QColor RowBackground::currentFill() const
{
    const QColor none = NotchTheme::withOpacity(m_st.fillOver, 0);
    const QColor hovered = NotchTheme::mix(none, m_st.fillOver, m_over.value());
    return NotchTheme::mix(hovered, m_st.fillHighlighted, m_highlight.value());
}

QRectF RowBackground::backgroundRect() const
{
    QRectF r = rect();
    if (m_separator && !m_st.separatorHidesWhenLit)
        r.setBottom(height() - KitStyle::hairline().thickness);
    return r;
}

void RowBackground::onStateChanged(State was)
{
    InteractiveWidget::onStateChanged(was);
    if ((was & StateFlag::Over) == (state() & StateFlag::Over))
        return;
    moveTo(m_over, isOver() ? 1 : 0);
    emit hoverChanged(isOver());
}

void RowBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = currentFill();
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(backgroundRect(), m_st.radius, m_st.radius);
    }
    if (separatorShown()) {
        const double t = KitStyle::hairline().thickness;
        p.fillRect(
            QRectF(m_st.separatorIndent, height() - t, width() - m_st.separatorIndent - m_st.separatorEndIndent, t),
            m_st.separatorColor);
    }
}

// --- PanelHeaderBinding

PanelHeaderBinding::PanelHeaderBinding(
    QWidget *view, NotchState &state, std::optional<QString> subtitle, QObject *actions)
    : QObject(view)
    , m_view(view)
    , m_state(&state)
    , m_subtitle(std::move(subtitle))
    , m_actions(actions)
{
    view->installEventFilter(this);
    if (view->isVisible()) {
        m_shown = true;
        write();
    }
}

PanelHeaderBinding::~PanelHeaderBinding()
{
    // The view going away counts as hiding it.
    if (m_shown)
        clearIfOurs();
}

void PanelHeaderBinding::setSubtitle(std::optional<QString> subtitle)
{
    if (subtitle == m_subtitle)
        return;
    m_subtitle = std::move(subtitle);
    if (m_shown && m_state)
        m_state->setHeaderSubtitle(m_subtitle.value_or(QString()));
}

void PanelHeaderBinding::setActions(QObject *actions)
{
    m_actions = actions;
}

void PanelHeaderBinding::write()
{
    if (!m_state)
        return;
    m_state->setHeaderSubtitle(m_subtitle.value_or(QString()));
    m_state->setHeaderActions(m_actions.data());
}

void PanelHeaderBinding::clearIfOurs()
{
    if (!m_state)
        return;
    // A view shown after ours may already have written its own header: leave that alone.
    const bool ours
        = m_state->headerSubtitle() == m_subtitle.value_or(QString()) && m_state->headerActions() == m_actions.data();
    if (ours)
        m_state->clearHeader();
}

bool PanelHeaderBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            write();
        } else if (event->type() == QEvent::Hide && m_shown) {
            m_shown = false;
            clearIfOurs();
        }
    }
    return QObject::eventFilter(watched, event);
}
