#include "components/shaped_line.h"

#include <QPainter>
#include <QTextLayout>

ShapedLine::ShapedLine() = default;
ShapedLine::ShapedLine(ShapedLine &&) noexcept = default;
ShapedLine &ShapedLine::operator=(ShapedLine &&) noexcept = default;
ShapedLine::~ShapedLine() = default;

void ShapedLine::set(const QString &text, const QFont &font, const QPaintDevice *device)
{
    if (m_layout && text == m_text && font == m_font && device == m_device)
        return;
    m_text = text;
    m_font = font;
    m_device = device;
    // As drawText lays out a single line: carriage returns, line feeds and tabs become spaces,
    // no wrapping.
    QString line = text;
    for (QChar &c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    m_layout = std::make_unique<QTextLayout>(line, font, device);
    m_layout->setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    QTextLine l = m_layout->createLine();
    if (l.isValid()) {
        l.setLineWidth(1e6);
        l.setPosition(QPointF(0, 0));
        // The line's own height() is rounded up; drawText centres on the exact one.
        m_height = l.ascent() + l.descent();
        m_width = l.naturalTextWidth();
        m_advance = l.horizontalAdvance();
    }
    m_layout->endLayout();
}

void ShapedLine::draw(QPainter &p, const QRectF &rect, Qt::Alignment alignment) const
{
    if (!m_layout || m_layout->lineCount() == 0)
        return;
    double x = 0;
    double y = 0;
    if (alignment & Qt::AlignBottom)
        y = rect.height() - m_height;
    else if (alignment & Qt::AlignVCenter)
        y = (rect.height() - m_height) / 2;
    if (alignment & Qt::AlignRight)
        x = rect.width() - m_advance;
    else if (alignment & Qt::AlignHCenter)
        x = (rect.width() - m_advance) / 2;
    const bool clip = rect.width() < m_width || rect.height() < m_height;
    if (clip) {
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
    }
    m_layout->draw(&p, QPointF(rect.x() + x, rect.y() + y));
    if (clip)
        p.restore();
}
