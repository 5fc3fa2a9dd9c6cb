/*
 * Fits and paints the focus tool's single-line texts and its row backgrounds. titleSubtitle() has
 * fitSubtitle() settle the subtitle's font and words first, because the height of the block
 * depends on whether any are left, then sends both lines through text(). Cuts are reported to
 * LayoutMarks against the painter's device.
 */
#include "focus/ui/focus_painters.h"

#include "components/notch_theme.h"
#include "components/text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace FocusPaint {

const QFont &titleFont()
{
    static const QFont f = NotchTheme::font(13, QFont::DemiBold);
    return f;
}

const QFont &subtitleFont()
{
    static const QFont f = NotchTheme::font(11, QFont::Normal);
    return f;
}

QFont dialFont()
{
    return NotchTheme::font(26, QFont::Bold);
}

void text(QPainter &p, const QRectF &rect, const QString &t, const QFont &font, const QColor &color,
    Qt::Alignment align, const QString &part)
{
    p.setFont(font);
    p.setPen(color);
    const QFontMetricsF fm(font);
    p.drawText(rect, int(align) | Qt::TextSingleLine,
        LayoutMarks::elided(p.device(), t, fm, Qt::ElideRight, rect.width(), part));
}

namespace {

const QString kPieceSeparator = QStringLiteral(" \u00b7 ");

} // namespace

FittedLine fitSubtitle(const QString &subtitle, double width, double minimumScale)
{
    FittedLine out {subtitle, subtitleFont(), {}};
    if (subtitle.isEmpty())
        return out;
    const double full = QFontMetricsF(out.font).horizontalAdvance(subtitle);
    // The size is cut down to whole pixels: at 11 pixels, a text 100 wide in a room of 90 with a
    // minimum of 0.8 gets 11 * 0.9 = 9.9, so 9. The floor of 1 is there because QFont takes no
    // pixel size of zero.
    if (full > width && minimumScale < 1.0)
        out.font.setPixelSize(
            std::max(1, int(out.font.pixelSize() * std::max(minimumScale, width / std::max(full, 1.0)))));
    const QFontMetricsF fm(out.font);
    if (fm.horizontalAdvance(subtitle) <= width)
        return out;
    // Its first pieces give way whole ("Event · "), so the time it ends with stays.
    const qsizetype lastSeparator = subtitle.lastIndexOf(kPieceSeparator);
    const QString last = lastSeparator < 0 ? subtitle : subtitle.mid(lastSeparator + kPieceSeparator.size());
    out.text = wholePieces(subtitle, kPieceSeparator, fm, width);
    if (!out.text.isEmpty())
        return out;
    // Too long even so: its first words, a figure never parted from its own.
    out.text = leadingWords(last, fm, width);
    out.cutFrom = last;
    if (!out.text.isEmpty())
        return out;
    // Not even a time fits: as much of the first piece as does, cut anywhere but inside a figure.
    const QString first = subtitle.left(subtitle.indexOf(kPieceSeparator));
    // Without a separator indexOf() gives -1 and left(-1) the whole string, so a subtitle of one
    // piece is cut as a whole.
    out.text = fm.elidedText(first, Qt::ElideRight, width);
    out.cutFrom = first;
    // A figure cut short would read as another number, so the ellipsis then stands alone, or
    // nothing does where even that is too wide.
    if (LayoutMarks::cutsFigure(first, out.text))
        out.text = fm.horizontalAdvance(QString(QChar(0x2026))) <= width ? QString(QChar(0x2026)) : QString();
    return out;
}

void titleSubtitle(
    QPainter &p, const QRectF &rect, const QString &title, const QString &subtitle, double subtitleMinimumScale)
{
    const QFontMetricsF tm(titleFont());
    const QFontMetricsF sm(subtitleFont());
    const FittedLine shown = fitSubtitle(subtitle, rect.width(), subtitleMinimumScale);
    const double spacing = 1;
    // Centred for the lines drawn.
    const double h = tm.height() + (shown.text.isEmpty() ? 0 : spacing + sm.height());
    double y = rect.top() + (rect.height() - h) / 2;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    text(p, QRectF(rect.left(), y, rect.width(), tm.height()), title, titleFont(), NotchTheme::label(), left,
        QStringLiteral("title"));
    if (shown.text.isEmpty()) {
        if (!subtitle.isEmpty())
            LayoutMarks::noteElided(p.device(), QStringLiteral("subtitle"));
        return;
    }
    y += tm.height() + spacing;
    // The shortened text already fits, so text() would find nothing to cut; the loss has to be
    // noted here. Pieces dropped whole leave cutFrom empty and go unnoted.
    if (!shown.cutFrom.isEmpty())
        LayoutMarks::noteElided(p.device(), QStringLiteral("subtitle"), shown.cutFrom, shown.text);
    text(p, QRectF(rect.left(), y, rect.width(), sm.height()), shown.text, shown.font, NotchTheme::secondaryLabel(),
        left, QStringLiteral("subtitle"));
}

void rowBackground(QPainter &p, const QRectF &rect, bool highlighted, bool hovered, bool separator)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (highlighted || hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(NotchTheme::withOpacity(NotchTheme::label(), highlighted ? 0.1 : 0.06));
        p.drawRoundedRect(rect.adjusted(0, 1, 0, -1), 8, 8);
    }
    if (separator) {
        p.setPen(QPen(NotchTheme::hairline(), 1));
        // In a row from 0 to 44 the line is centred on 43.5, so the pen of width 1 covers just the
        // last pixel row.
        p.drawLine(QPointF(rect.left() + 8, rect.bottom() - 0.5), QPointF(rect.right() - 8, rect.bottom() - 0.5));
    }
    p.restore();
}

} // namespace FocusPaint
