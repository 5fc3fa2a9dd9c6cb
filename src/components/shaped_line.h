#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QPaintDevice;
class QPainter;
class QRectF;
class QTextLayout;

// One line of text shaped once and drawn where QPainter::drawText(rect, alignment |
// Qt::TextSingleLine, text) draws it, pixel for pixel, in the painter's pen. drawText shapes the
// text again on every call; a view that repaints the same text often (under a blinking caret,
// beside a moving gauge) keeps one of these instead. Horizontal alignment: left, right or
// centre; vertical: top, bottom or centre. Text wider or taller than the rectangle is clipped
// to it, as drawText does.
class ShapedLine
{
public:
    ShapedLine();
    ShapedLine(ShapedLine &&) noexcept;
    ShapedLine &operator=(ShapedLine &&) noexcept;
    ~ShapedLine();

    // Shapes the text in the font as painted on device (its resolution); nothing when unchanged.
    void set(const QString &text, const QFont &font, const QPaintDevice *device);
    [[nodiscard]] const QString &text() const { return m_text; }
    void draw(QPainter &p, const QRectF &rect, Qt::Alignment alignment) const;

private:
    QString m_text;
    QFont m_font;
    const QPaintDevice *m_device = nullptr;
    std::unique_ptr<QTextLayout> m_layout;
    double m_height = 0; // ascent and descent, unrounded
    double m_width = 0; // the natural width
    double m_advance = 0;
};
