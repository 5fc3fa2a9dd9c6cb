#pragma once

#include <QFont>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <array>

class QPainter;

// Draws a timer's text (digits and colons) with monospaced digits, from glyphs shaped once per
// font: each digit sits centred in a cell as wide as the widest digit, so a countdown does not
// shift sideways as it ticks, and its text, new every second, is not shaped anew each time (the
// dearest part of its repaint). The colon keeps the form and spacing the font gives it between
// digits; the baseline is the one QPainter::drawText gives.
class TimerDigits
{
public:
    explicit TimerDigits(const QFont &font);

    [[nodiscard]] const QFont &font() const { return m_font; }
    // Draws the text in the rect, aligned right and centred vertically. False, and nothing
    // drawn, for a text with other characters or a font that cannot give the glyphs; the
    // caller then draws it as text.
    bool drawRightAligned(QPainter &p, const QRectF &rect, const QString &text) const;

private:
    static constexpr int kColon = 10;
    QFont m_font;
    QRawFont m_raw;
    std::array<quint32, 11> m_glyph {};
    // Where each glyph starts within its cell, and the cell's width.
    std::array<double, 11> m_inset {};
    std::array<double, 11> m_cell {};
    double m_ascent = 0;
    double m_height = 0;
    bool m_valid = false;
};
