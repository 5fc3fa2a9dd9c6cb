#pragma once

#include "components/buttons.h"
#include "components/interactive_widget.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class ClockTimer;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class TextLine;
class TitleSubtitle;

// The small views the dashboard's cells share.
namespace Dashboard {

// A tinted symbol on a 26-point rounded square.
class Glyph final : public QWidget
{
    Q_OBJECT
public:
    Glyph(QString symbol, QColor tint, QWidget *parent = nullptr);
    [[nodiscard]] QString symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_tint;
};

// What the cells tap: a pointing cursor, the action on a click, and the press feedback while
// held (painted by applyPress).
class TapArea : public InteractiveWidget
{
    Q_OBJECT
public:
    explicit TapArea(std::function<void()> action, QWidget *parent = nullptr);

protected:
    void onStateChanged(State was) override;
    // Scales and fades the painter about the centre while held.
    void applyPress(QPainter &p) const;

private:
    PressFeedback m_press;
};

// A round check button: a filled green check when done, an empty grey circle otherwise.
class CheckCircle final : public TapArea
{
    Q_OBJECT
public:
    CheckCircle(bool done, std::function<void()> action, QWidget *parent = nullptr);
    [[nodiscard]] bool isDone() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_done;
};

// Two lines at the leading edge, centred in all the room the cell gives them.
class MiniEmpty final : public QWidget
{
    Q_OBJECT
public:
    MiniEmpty(QString title, QString subtitle, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;

private:
    TextLine *m_title;
    TextLine *m_subtitle;
};

// One short line under a cell's content telling what just went wrong there ("Couldn't open
// Files"): cut with "…" at the cell's width, hidden while empty, and gone once it has been on
// screen for kShownMs, or when the next one replaces it.
class NoticeLine final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kShownMs = 8000;
    NoticeLine(Clock &clock, QWidget *parent = nullptr);
    void say(const QString &text);
    void clear();
    [[nodiscard]] QString text() const;
    [[nodiscard]] TextLine *line() const { return m_line; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TextLine *m_line;
    ClockTimer *m_timer;
};

// A plain symbol button with press feedback.
[[nodiscard]] PressableButton *symbolButton(const QString &symbol, const QFont &font, const QColor &color,
    const QString &help, std::function<void()> action, QWidget *parent);
// A round symbol button of the kit.
[[nodiscard]] CircleIconButton *circleButton(const QString &symbol, double size, const QColor &tint, const QColor &fill,
    const QString &help, std::function<void()> action, QWidget *parent);
// Round buttons side by side in a row, each keeping the row's spacing to the next.
void addRoundButtons(QHBoxLayout *row, std::initializer_list<QWidget *> buttons);
// A cell's column: no margins of its own (the frame has them), the given spacing.
[[nodiscard]] QVBoxLayout *cellColumn(QWidget *cell, int spacing);
// One line of text in the theme.
[[nodiscard]] TextLine *textLine(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// The bold rounded figures of the cells (time, tokens, totals).
[[nodiscard]] QFont figureFont(double size);
// A figure of a cell: never cut, the row gives it its whole text. A large one may be drawn
// smaller, down to minimumScale, where the cell is too narrow for it and the words beside it.
// Its digits are monospaced unless asked otherwise, so as it changes ("24:52", "24:51") it keeps
// its width and what stands beside it stays put.
enum class Digits { monospaced, proportional };
[[nodiscard]] TextLine *figureLine(
    const QFont &font, QWidget *parent, double minimumScale = 1.0, Digits digits = Digits::monospaced);

// Keeps a row's words shown and its figures whole in a narrow cell. While the row is too narrow
// for everything in it at full size, its figures are drawn smaller first, down to kWordsGoAt of
// their size; only where even that leaves too little room do the words in `order` go, whole, one
// by one in that order, until the rest fits; a figure allowed a smaller minimum may then shrink
// further. The row spans host's width; host owns the helper.
class GiveWay final : public QObject
{
    Q_OBJECT
public:
    // The least share of its size a figure keeps before a word beside it goes.
    static constexpr double kWordsGoAt = 0.7;

    GiveWay(QWidget *host, QHBoxLayout *row, QList<QWidget *> order);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void apply();
    QWidget *m_host;
    QHBoxLayout *m_row;
    QList<QWidget *> m_order;
};

// A column of rows that starts at the leading edge and takes the whole width; rebuilt whole.
class RowList final : public QWidget
{
    Q_OBJECT
public:
    explicit RowList(int spacing, QWidget *parent = nullptr);
    void clear();
    void add(QWidget *row);
    [[nodiscard]] int count() const;
    [[nodiscard]] QWidget *row(int i) const;

private:
    QVBoxLayout *m_column;
};

// The row of the list cells (today, tasks, notes, reminders): the glyph, the title over the
// subtitle taking the room left, and an optional control at the trailing end. Laid into row,
// a plain widget or a tap area of its own; gives the two lines.
TitleSubtitle *glyphRow(QWidget *row, const QString &symbol, const QString &title, std::optional<QString> subtitle,
    QWidget *trailing = nullptr);

// Counts a cell as one viewer of a sampling monitor while it is on screen, however often show
// and hide arrive, and lets go when the cell goes.
class OnScreenViewer final : public QObject
{
public:
    OnScreenViewer(QWidget *cell, std::function<void(bool)> setActive);
    ~OnScreenViewer() override;
    [[nodiscard]] bool isWatching() const { return m_watching; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(bool on);
    std::function<void(bool)> m_setActive;
    bool m_watching = false;
};

// The gap between count items of side `item` in `width`: `wanted`, narrowed (not below 0) when
// the row would not fit.
[[nodiscard]] double fittedSpacing(double width, int count, double item, double wanted);

// A cell whose content may run on into its frame's trailing padding and be clipped at the cell's
// edge (the shelf's newest four in a narrow cell). The frame then gives it that padding too, its
// column keeping it as a margin but for rows added with addRunningToEdge(), which reach to the
// edge.
void letRunToEdge(QWidget *cell);
[[nodiscard]] bool runsToEdge(const QWidget *cell);
void addRunningToEdge(QBoxLayout *column, QWidget *row);

// The caption-sized count at the trailing end of a cell's title ("3 open", "2").
[[nodiscard]] TextLine *countLine(QWidget *cell);
// The body of the list cells under their title: the empty state taking all the room, or the
// rows from the top; showList() picks by whether any row was added since the last clear().
void addList(QVBoxLayout *column, MiniEmpty *empty, RowList *rows);
void showList(MiniEmpty *empty, RowList *rows);

// A stack of children of which one shows at a time (the states of a cell); hidden pages take
// no room.
void showOnly(QWidget *shown, std::initializer_list<QWidget *> pages);

} // namespace Dashboard
