#include "components/timer_digits.h"

#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

struct Shaped
{
    QGlyphRun run;
    double ascent = 0;
    double descent = 0;
};

// One line of text as drawText shapes it; nothing when it falls back to other fonts.
std::optional<Shaped> shape(const QString &text, const QFont &font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != text.size())
        return std::nullopt;
    return Shaped {runs.front(), line.ascent(), line.descent()};
}

// Text layout places glyphs in 64ths of a pixel; so must the run, or a glyph may land in
// another of the glyph cache's sub-pixel positions.
double fixed(double v)
{
    return std::round(v * 64) / 64;
}

} // namespace

TimerDigits::TimerDigits(const QFont &font)
    : m_font(font)
{
    const auto digits = shape(QStringLiteral("0123456789"), font);
    // Between digits a font may give the colon another form (raised to the digits' middle).
    const auto colon = shape(QStringLiteral("0:0"), font);
    if (!digits || !colon || digits->run.rawFont() != colon->run.rawFont())
        return;
    m_raw = digits->run.rawFont();
    if (!m_raw.isValid())
        return;
    const QList<quint32> glyphs = digits->run.glyphIndexes();
    const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(glyphs);
    double widest = 0;
    for (int i = 0; i < 10; ++i) {
        m_glyph[i] = glyphs[i];
        widest = std::max(widest, advances[i].x());
    }
    for (int i = 0; i < 10; ++i) {
        m_cell[i] = fixed(widest);
        m_inset[i] = fixed((widest - advances[i].x()) / 2);
    }
    // The colon's cell runs from the end of the digit before it to the start of the next, with
    // the kerning the font puts on either side.
    const QList<QPointF> at = colon->run.positions();
    const double zero = m_raw.advancesForGlyphIndexes(QList<quint32> {colon->run.glyphIndexes()[0]}).front().x();
    m_glyph[kColon] = colon->run.glyphIndexes()[1];
    m_inset[kColon] = at[1].x() - zero;
    m_cell[kColon] = at[2].x() - zero;
    m_ascent = digits->ascent;
    // drawText centres the line's ink height, without rounding it up to whole pixels.
    m_height = digits->ascent + digits->descent;
    m_valid = std::all_of(m_glyph.begin(), m_glyph.end(), [](quint32 g) { return g != 0; });
}

bool TimerDigits::drawRightAligned(QPainter &p, const QRectF &rect, const QString &text) const
{
    if (!m_valid || text.isEmpty())
        return false;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    double x = 0;
    for (const QChar ch : text) {
        int k = -1;
        if (ch == QLatin1Char(':'))
            k = kColon;
        else if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            k = ch.unicode() - u'0';
        if (k < 0)
            return false;
        glyphs.push_back(m_glyph[k]);
        positions.push_back(QPointF(x + m_inset[k], 0));
        x += m_cell[k];
    }
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    const double top = rect.top() + (rect.height() - m_height) / 2;
    p.drawGlyphRun(QPointF(fixed(rect.right() - x), fixed(top) + m_ascent), run);
    return true;
}
