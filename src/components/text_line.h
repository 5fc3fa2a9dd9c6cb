#pragma once

#include "components/animation.h"

#include <QFontMetricsF>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

// Cuts a name in the middle so that its end stays: file names that share a start ("Screenshot
// 2026-12-13 at 10.41.png", "… at 10.52.png") differ at their end, which Qt's even middle cut
// loses in a narrow room. A short start is kept too; the text is whole when it fits.
[[nodiscard]] QString elideKeepingEnd(const QString &text, const QFontMetricsF &metrics, double width);

// A line of pieces ("1.2M of 2.0M · 4k/min · resets 20:00") that gives way whole: too long for
// the width, its pieces go one by one, never part of one, so no figure is read cut; where not
// even the one left fits, nothing is. Qt::ElideLeft takes the first pieces first, Qt::ElideRight
// the last.
[[nodiscard]] QString wholePieces(const QString &text, const QString &separator, const QFontMetricsF &metrics,
    double width, Qt::TextElideMode from = Qt::ElideLeft);

// The words of `text` from its start that fit in `width`, with "…" after them; empty where not
// even the first one does. A figure is not parted from a figure or unit written onto it ("2h
// 34m", "9:00 AM", "30 min"), and a dash or dot left at the end goes too ("9…" of "9 – 18").
[[nodiscard]] QString leadingWords(const QString &text, const QFontMetricsF &metrics, double width);

// A line with monospaced digits: each digit sits centred in a cell as wide as the font's widest
// digit, so figures that change keep their width and their place; other characters keep their
// own advance. `x` holds where each character of the text starts.
struct TabularLine
{
    QList<double> x;
    double width = 0;
};
[[nodiscard]] TabularLine tabularLayout(const QString &text, const QFontMetricsF &metrics);
// Draws the text so laid out from `left` on `baseline`, in the painter's font and pen.
void drawTabular(QPainter &p, double left, double baseline, const QString &text, const TabularLine &layout);

// Painted text cut with an ellipsis when it does not fit. One line by default; with more lines
// allowed it wraps at word boundaries and cuts the last line. With a minimum scale below 1 a long
// single line first shrinks its font down to that share before it is cut. The pointer passes
// through to the row or page beneath.
class TextLine final : public QWidget
{
    Q_OBJECT
public:
    TextLine(QString text, QFont font, QColor color, QWidget *parent = nullptr);
    ~TextLine() override;

    void setText(const QString &text);
    // As setText(), rolling only when `roll` is true (and a roll is set).
    void setText(const QString &text, bool roll);
    void setColor(const QColor &color);
    void setAlignment(Qt::Alignment alignment);
    [[nodiscard]] Qt::Alignment alignment() const { return m_alignment; }
    void setMinimumScale(double scale);
    void setStrikeThrough(bool strike);
    void setMaxLines(int lines);
    // A word wider than the line breaks where it must instead of being cut (several lines only).
    void setBreakLongWords(bool on);
    // Numbers that change roll: each changed character slides out while the new one slides in,
    // upwards when counting up, downwards when counting down (one line only).
    enum class Roll { none, up, down };
    void setRoll(Roll roll);
    // Digits in cells of one width (figures, times); one line only.
    void setMonospacedDigits(bool on);
    // Pieces of one line that give way whole (see wholePieces()); giving way from the end, the
    // first piece is cut at its tail where even it alone is too long. One line only.
    void setPieces(const QString &separator, Qt::TextElideMode from = Qt::ElideLeft);
    // Too long even at its minimum scale, the line keeps its first words (see leadingWords()),
    // or "…" alone, instead of being cut inside a word. One line only.
    void setCutBetweenWords(bool on);
    // A figure: a layout never gives it less room than its whole text at its minimum scale
    // (one line only).
    void setWhole(bool on);
    [[nodiscard]] bool isRolling() const;
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] const QFont &textFont() const { return m_font; }
    // Where the first line's baseline lies from the top when the line is `boxHeight` high, in the
    // font it is drawn in at the present width; baseline() at its present height.
    [[nodiscard]] double baseline(double boxHeight) const;
    [[nodiscard]] double baseline() const { return baseline(height()); }
    // The lines drawn at the present width, the last one cut with "…" when text is left over.
    [[nodiscard]] QStringList shownLines() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_maxLines > 1; }
    // Characters per line measured at most: more than any line of the app can show.
    static constexpr qsizetype kDrawnPerLine = 1000;
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int lineHeight() const;
    // The lines at a width; cut tells whether text was left over.
    [[nodiscard]] QStringList wrapped(double width, bool *cut = nullptr) const;
    // The font a single line is drawn in at the present width.
    [[nodiscard]] QFont oneLineFont() const;
    // The width of the whole text in its font, measured once per text and font.
    [[nodiscard]] double fullAdvance() const;
    // What paintEvent draws at the present size, shaped once: a repaint (a caret blinking over
    // it, a gauge beside it) then only draws. Dropped whenever the text, font or size change.
    struct Shown;
    const Shown &shown() const;
    void reshape();
    mutable std::unique_ptr<Shown> m_shown;
    mutable std::optional<double> m_advance;
    // What is measured and drawn: the text, or for a very long one (a note's one huge paragraph)
    // as much of it as its lines could ever show, then "…". Laying out all of a long text to show
    // its start would cost time in proportion to its length at every measure and paint.
    void updateDrawn();
    // The width of a single line of text in a font, with or without monospaced digits.
    [[nodiscard]] double lineWidth(const QString &text, const QFont &font) const;
    // Where drawText would put the baseline of a line in `font` (the full font for a shrunk one)
    // in a box `boxHeight` high.
    [[nodiscard]] double baselineFor(const QFont &font, double boxHeight) const;
    QString m_text;
    QString m_drawn;
    QFont m_font;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    double m_minimumScale = 1.0;
    bool m_strike = false;
    int m_maxLines = 1;
    bool m_breakLongWords = false;
    bool m_whole = false;
    bool m_betweenWords = false;
    QString m_pieceSeparator;
    Qt::TextElideMode m_piecesFrom = Qt::ElideLeft;
    Roll m_roll = Roll::none;
    bool m_tabular = false;
    QString m_previous;
    std::unique_ptr<Anim::SpringValue> m_rollValue;
    bool paintRoll(QPainter &p);
    bool paintTabular(QPainter &p);
};
