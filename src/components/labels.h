#pragma once

#include "components/animation.h"
#include "components/interactive_widget.h"
#include "components/kit_styles.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPainter;
class QVBoxLayout;
class NotchState;
class ProminentChip;

// Cuts a name in the middle so that its end stays: file names that share a start ("Screenshot
// 2026-12-13 at 10.41.png", "… at 10.52.png") differ at their end, which Qt's even middle cut
// loses in a narrow room. A short start is kept too; the text is whole when it fits.
[[nodiscard]] QString elideKeepingEnd(const QString &text, const QFontMetricsF &metrics, double width);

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
    // A figure: a layout never gives it less room than its whole text at its minimum scale
    // (one line only).
    void setWhole(bool on);
    [[nodiscard]] bool isRolling() const;
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor color() const { return m_color; }
    [[nodiscard]] const QFont &textFont() const { return m_font; }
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
    [[nodiscard]] QStringList wrapped(double width) const;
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
    // Where drawText would put the baseline of a line in `font` (the full font for a shrunk one).
    [[nodiscard]] double baselineFor(const QFont &font) const;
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
    Roll m_roll = Roll::none;
    bool m_tabular = false;
    QString m_previous;
    std::unique_ptr<Anim::SpringValue> m_rollValue;
    bool paintRoll(QPainter &p);
    bool paintTabular(QPainter &p);
};

// A symbol drawn as a tinted template, centred in its box.
class SymbolView final : public QWidget
{
    Q_OBJECT
public:
    SymbolView(QString symbol, double side, QColor color, QWidget *parent = nullptr);
    void setSymbol(const QString &symbol);
    void setColor(const QColor &color);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    double m_side;
    QColor m_color;
};

// Small coloured capsule tag.
class StatusTag final : public QWidget
{
    Q_OBJECT
public:
    StatusTag(QString text, QColor color, bool uppercased, QWidget *parent = nullptr);
    void setText(const QString &text);
    void setColor(const QColor &color);
    [[nodiscard]] QString shownText() const;
    [[nodiscard]] const QFont &shownFont() const;
    [[nodiscard]] QSize sizeHint() const override;
    // Paints a plain (not upper-cased) tag from x, centred on centreY, for rows that draw many
    // tags themselves; returns its width.
    static double paintPlain(QPainter &p, double x, double centreY, const QString &text, const QColor &color);
    // Width of such a tag.
    [[nodiscard]] static double plainWidth(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::StatusTag &m_st;
    QString m_text;
    QColor m_color;
    bool m_uppercased;
    QFont m_upperFont;
};

// Section heading: optional symbol, title, then the trailing widget at the far end.
class SectionTitle final : public QWidget
{
    Q_OBJECT
public:
    SectionTitle(QString title, std::optional<QString> icon, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *titleLine() const { return m_title; }

private:
    TextLine *m_title;
};

// Small upper-case label above a value.
class Eyebrow final : public QWidget
{
    Q_OBJECT
public:
    explicit Eyebrow(QString text, QWidget *parent = nullptr);
    void setText(const QString &text);
    [[nodiscard]] QString shownText() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::Eyebrow &m_st;
    QString m_text;
};

// One-pixel divider lines.
class HairlineH final : public QWidget
{
    Q_OBJECT
public:
    explicit HairlineH(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class HairlineV final : public QWidget
{
    Q_OBJECT
public:
    explicit HairlineV(QWidget *parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Title with an optional secondary line, each cut to one line.
class TitleSubtitle final : public QWidget
{
    Q_OBJECT
public:
    TitleSubtitle(QString title, std::optional<QString> subtitle, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setSubtitle(std::optional<QString> subtitle);
    [[nodiscard]] int lineCount() const { return m_subtitle ? 2 : 1; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::TitleSubtitle &m_st;
    QString m_title;
    std::optional<QString> m_subtitle;
};

// Centred symbol and message for an empty list; takes all the room it is given.
class EmptyState final : public QWidget
{
    Q_OBJECT
public:
    EmptyState(QString icon, QString text, std::optional<QString> subtitle, QWidget *parent = nullptr);
    EmptyState(const KitStyle::EmptyState &st, QString icon, QString text, std::optional<QString> subtitle,
        QWidget *parent = nullptr);

    void setContent(QString icon, QString text, std::optional<QString> subtitle);
    [[nodiscard]] QString text() const { return m_text; }
    // Empty when there is none.
    [[nodiscard]] QString subtitle() const { return m_subtitle.value_or(QString()); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double contentHeight() const;
    const KitStyle::EmptyState &m_st;
    QString m_icon;
    QString m_text;
    std::optional<QString> m_subtitle;
};

// Symbol and message above a button that asks for a permission, a little above the middle of
// the room it is given.
class PermissionPrompt final : public QWidget
{
    Q_OBJECT
public:
    PermissionPrompt(
        QString icon, QString text, QString button, std::function<void()> action, QWidget *parent = nullptr);
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] ProminentChip *button() const { return m_button; }
    // An optional line under the message (a path), cut in the middle where it is too long.
    void setDetail(const QString &detail);
    [[nodiscard]] const QString &detail() const { return m_detail; }
    // The detail as painted at the current width.
    [[nodiscard]] QString shownDetail() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] double buttonOffset() const; // from the symbol's top to the button's
    const KitStyle::PermissionPrompt &m_st;
    QString m_icon;
    QString m_text;
    QString m_detail;
    ProminentChip *m_button;
};

// One-line field that hands its trimmed text to onSubmit on Return and then clears itself;
// blank input is kept and not submitted. Takes keyboard focus when shown.
class QuickAddField final : public QWidget
{
    Q_OBJECT
public:
    QuickAddField(QString placeholder, std::function<void(const QString &)> onSubmit, QWidget *parent = nullptr);

    [[nodiscard]] QString draft() const;
    void setDraft(const QString &draft);
    // What Return does.
    void submit();
    [[nodiscard]] QLineEdit *lineEdit() const { return m_edit; }
    [[nodiscard]] QColor currentIconColor() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    const KitStyle::QuickAddField &m_st;
    std::function<void(const QString &)> m_onSubmit;
    QLineEdit *m_edit;
    Anim::SpringValue m_focus;
};

// List-row background: a rounded fill when highlighted or under the pointer, and an optional
// hairline along the bottom. It either wraps a row's content, padded by its style, or is the base
// of a row that lays out its own children. Pressing and releasing inside emits clicked().
class RowBackground : public InteractiveWidget
{
    Q_OBJECT
public:
    RowBackground(QWidget *content, bool highlighted, bool separator, QWidget *parent = nullptr);
    // The base of a row with its own layout: no padding, no highlight, a separator.
    explicit RowBackground(const KitStyle::RowBackground &st, QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    void setSeparator(bool separator);
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] bool isHovering() const { return isOver(); }
    [[nodiscard]] QColor currentFill() const;
    // The rounded area behind the content (without a separator that stays under the fill).
    [[nodiscard]] QRectF backgroundRect() const;

signals:
    void hoverChanged(bool hovering);

protected:
    void onStateChanged(State was) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveTo(Anim::SpringValue &value, double target);
    void updatePadding();
    [[nodiscard]] bool separatorShown() const;

    const KitStyle::RowBackground &m_st;
    QWidget *m_content = nullptr;
    QLayout *m_padding = nullptr; // only around wrapped content
    bool m_separator;
    bool m_highlighted;
    Anim::SpringValue m_over;
    Anim::SpringValue m_highlight;
};

// How a tool view fills the panel header: while the view is shown it writes its subtitle and
// header actions into NotchState (subtitle first), and a later subtitle change is written at
// once. When the view is hidden it clears them, unless another view has written since.
class PanelHeaderBinding final : public QObject
{
    Q_OBJECT
public:
    PanelHeaderBinding(QWidget *view, NotchState &state, std::optional<QString> subtitle, QObject *actions = nullptr);
    ~PanelHeaderBinding() override;

    void setSubtitle(std::optional<QString> subtitle);
    // Stored for the next time the view is shown; not written while shown.
    void setActions(QObject *actions);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void write();
    void clearIfOurs();

    QPointer<QWidget> m_view;
    QPointer<NotchState> m_state;
    std::optional<QString> m_subtitle;
    QPointer<QObject> m_actions;
    bool m_shown = false;
};

// The name tool views know the header helper by.
using PanelHeaderModifier = PanelHeaderBinding;
