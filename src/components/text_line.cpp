#include "components/text_line.h"

#include "components/label_paint.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/shaped_line.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

using LabelPaint::ceilInt;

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

QString wholePieces(
    const QString &text, const QString &separator, const QFontMetricsF &metrics, double width, Qt::TextElideMode from)
{
    QString shown = text;
    while (!shown.isEmpty() && metrics.horizontalAdvance(shown) > width) {
        if (separator.isEmpty())
            return {};
        if (from == Qt::ElideRight) {
            const qsizetype at = shown.lastIndexOf(separator);
            shown = at < 0 ? QString() : shown.left(at);
        } else {
            const qsizetype at = shown.indexOf(separator);
            shown = at < 0 ? QString() : shown.mid(at + separator.size());
        }
    }
    return shown;
}

QString leadingWords(const QString &text, const QFontMetricsF &metrics, double width)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QChar ellipsis(0x2026);
    for (qsizetype n = words.size() - 1; n > 0; --n) {
        const QString &next = words.at(n);
        if (LayoutMarks::isFigure(words.at(n - 1)) && (LayoutMarks::isFigure(next) || next.front().isLetter()))
            continue;
        QStringList kept = words.mid(0, n);
        while (!kept.isEmpty() && !kept.last().front().isLetterOrNumber())
            kept.removeLast();
        if (kept.isEmpty())
            continue;
        const QString shown = kept.join(QLatin1Char(' ')) + ellipsis;
        if (metrics.horizontalAdvance(shown) <= width)
            return shown;
    }
    return {};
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

struct TextLine::Shown
{
    QSize size;
    QFont font; // the single line's, perhaps shrunk
    std::vector<ShapedLine> lines;
    bool cut = false; // some of the text is left out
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
        for (const QString &line : wrapped(width(), &s->cut)) {
            s->lines.emplace_back();
            const QString fitted = fm.elidedText(line, Qt::ElideRight, width());
            s->cut = s->cut || fitted != line;
            s->lines.back().set(fitted, m_font, this);
        }
    } else {
        s->font = oneLineFont();
        s->lines.emplace_back();
        const QFontMetricsF fm(s->font);
        // Pieces that gave way whole are no cut; only what is left over then is. A line whose
        // pieces give way from its end keeps its first piece, cut where even that is too long.
        QString whole = m_drawn;
        if (!m_pieceSeparator.isEmpty()) {
            whole = wholePieces(m_drawn, m_pieceSeparator, fm, width(), m_piecesFrom);
            if (whole.isEmpty() && m_piecesFrom == Qt::ElideRight)
                whole = m_drawn.left(m_drawn.indexOf(m_pieceSeparator));
        }
        QString fitted = fm.elidedText(whole, Qt::ElideRight, width());
        if (m_betweenWords && fitted != whole) {
            fitted = leadingWords(whole, fm, width());
            if (fitted.isEmpty() && fm.horizontalAdvance(QString(QChar(0x2026))) <= width())
                fitted = QChar(0x2026);
        }
        s->cut = fitted != whole;
        s->lines.back().set(fitted, s->font, this);
    }
    s->cut = s->cut || m_drawn != m_text;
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

double TextLine::baselineFor(const QFont &font, double boxHeight) const
{
    const QFontMetricsF fm(font);
    if (m_alignment & Qt::AlignBottom)
        return boxHeight - QFontMetricsF(m_font).descent(); // a shrunk line keeps the full one's
    if (m_alignment & Qt::AlignTop)
        return fm.ascent();
    return (boxHeight - fm.height()) / 2 + fm.ascent();
}

double TextLine::baseline(double boxHeight) const
{
    // Several lines are drawn each in a box one line high.
    if (m_maxLines > 1)
        return baselineFor(m_font, lineHeight());
    return baselineFor(oneLineFont(), boxHeight);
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

void TextLine::setPieces(const QString &separator, Qt::TextElideMode from)
{
    m_pieceSeparator = separator;
    m_piecesFrom = from;
    reshape();
    update();
}

void TextLine::setCutBetweenWords(bool on)
{
    m_betweenWords = on;
    reshape();
    update();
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

QStringList TextLine::wrapped(double width, bool *cut) const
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
            if (cut)
                *cut = true;
        }
        // A word wider than the line is drawn cut; the list says so too.
        const QString fitted = fm.elidedText(shown, Qt::ElideRight, width);
        if (cut && fitted != shown)
            *cut = true;
        lines << fitted;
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
    if (m_font.pixelSize() > 0) {
        const int pixels = std::max(1, int(m_font.pixelSize() * scale));
        font.setPixelSize(pixels);
        // Advances do not shrink exactly with the size ("22.00M" is 84.02 px at 22 px where
        // 22/26 of its 99.27 is 84): a pixel or two less where that makes the line fit. A line
        // cut even so is cut at its smallest size allowed.
        if (lineWidth(m_drawn, font) > width()) {
            QFont smaller = font;
            for (int less = 1; less <= 2 && pixels - less >= 1; ++less) {
                smaller.setPixelSize(pixels - less);
                if (lineWidth(m_drawn, smaller) <= width()) {
                    font = smaller;
                    break;
                }
            }
        }
    } else {
        font.setPointSizeF(std::max(1.0, m_font.pointSizeF() * scale));
    }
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
    const double baseline = baselineFor(m_font, height());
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
    drawTabular(p, left, baselineFor(font, height()), m_text, layout);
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
    if (s.cut && m_maxLines > 1)
        LayoutMarks::noteElided(this);
    else if (s.cut)
        LayoutMarks::noteElided(this, LayoutMarks::kText, m_text, s.lines.front().text());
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
