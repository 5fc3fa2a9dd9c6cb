/*
 * Declares the calculator page, a widget that owns its session and shows the session's state. The
 * build methods run once from the constructor and fill the widget pointers; after that the refresh
 * methods and rebuildHistory() answer the session's signals. The public accessors report what is
 * on show.
 */
#pragma once

#include "calc/calc_history.h"
#include "components/buttons.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class Clipboard;
class CalcHistoryRow;
class CalcSession;
class TextLine;
class Clock;
class DefaultsStore;
class NotchState;
class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class RateProvider;

// The calculator tool: a line to type into with its live result, example chips, the previous
// answer and the kept history.
class CalcView final : public QWidget
{
    Q_OBJECT
public:
    // samples: the history shown when nothing is kept (demo mode, which keeps nothing).
    CalcView(NotchState &state, DefaultsStore &defaults, RateProvider &rates, Clock &clock, Clipboard &clipboard,
        CalcHistoryStore::Samples samples = {}, QWidget *parent = nullptr);
    ~CalcView() override;

    static inline const QString subtitle = QStringLiteral("Maths, units, currency");
    // The examples name the kinds of input the field takes: arithmetic, percentages, units and
    // currency.
    static inline const QString placeholder = QStringLiteral("Type 24*7, 20% of 150, 5 km in mi, 120 usd in inr");

    // For tests and screenshots.
    [[nodiscard]] CalcSession &session() const { return *m_session; }
    [[nodiscard]] QLineEdit *field() const { return m_field; }
    [[nodiscard]] QString shownResult() const;
    [[nodiscard]] QString shownCaption() const;
    [[nodiscard]] QString shownAnswer() const;
    [[nodiscard]] bool canCopy() const;
    [[nodiscard]] bool showsCheckmark() const;
    [[nodiscard]] bool showsEmptyHistory() const;
    [[nodiscard]] QList<CalcHistoryRow *> historyRows() const;
    [[nodiscard]] QList<ChipButton *> chips() const { return m_chips; }
    // Null once the button has been destroyed, which can happen before the view goes.
    [[nodiscard]] ChipButton *clearHistoryButton() const { return m_clear; }
    void copyResult();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *buildLeftColumn();
    [[nodiscard]] QWidget *buildInputBox();
    [[nodiscard]] QWidget *buildHistoryColumn();
    void connectSession();
    void insertTemplate(const QString &text);
    void refreshResult();
    void refreshAnswer();
    void rebuildHistory();
    void setCopied(bool copied);

    NotchState &m_state;
    Clock &m_clock;
    Clipboard &m_clipboard;
    // A child of the view, so it is deleted with the view's other children.
    CalcSession *m_session = nullptr;
    QWidget *m_left = nullptr;
    QLineEdit *m_field = nullptr;
    TextLine *m_result = nullptr;
    CircleIconButton *m_copy = nullptr;
    TextLine *m_caption = nullptr;
    TextLine *m_answer = nullptr;
    // Filled once, in the order of the chip table.
    QList<ChipButton *> m_chips;
    // Holds exactly two pages, m_emptyHistory and m_historyScroll.
    QStackedWidget *m_historyStack = nullptr;
    QWidget *m_emptyHistory = nullptr;
    QScrollArea *m_historyScroll = nullptr;
    // The rows followed by one stretch, so its count is one more than the number of entries.
    QVBoxLayout *m_historyRows = nullptr;
    // Guarded because the panel's header may take the button over and delete it first.
    QPointer<ChipButton> m_clear;
    // True while the copy button shows the check mark; it changes only through setCopied().
    bool m_copied = false;
};
