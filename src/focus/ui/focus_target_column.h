#pragma once

#include "core/focus_target.h"

#include <QPointer>
#include <QWidget>

class Clock;
class ClockTimer;
class EmptyState;
class PomodoroModel;
class QScrollArea;
class QVBoxLayout;

namespace FocusUi {
class CandidateRow;
} // namespace FocusUi

// The focus tool's right column: today's events, open reminders and open tasks, one of which the
// timer can be attached to. The list is rebuilt when a source changes, once a minute while shown
// (its texts hold relative times) and when shown; never on a timer tick.
class FocusTargetColumn final : public QWidget
{
    Q_OBJECT
public:
    FocusTargetColumn(
        PomodoroModel &model, Clock &clock, QList<FocusTargetSource *> sources, QWidget *parent = nullptr);

    void setSources(QList<FocusTargetSource *> sources);
    [[nodiscard]] const QList<FocusCandidate> &candidates() const { return m_candidates; }
    [[nodiscard]] int rebuildCount() const { return m_rebuilds; }
    [[nodiscard]] bool showsEmptyState() const;
    // "Select" or "Selected" for row i.
    [[nodiscard]] QString rowButtonText(int i) const;
    // Whether row i's chip shows its word, or its round check alone.
    [[nodiscard]] bool rowChipHasWord(int i) const;
    // Row i's title as drawn at the present width, cut with "…" where it does not fit.
    [[nodiscard]] QString rowShownTitle(int i) const;
    // Row i's subtitle as drawn at the present width.
    [[nodiscard]] QString rowShownSubtitle(int i) const;
    void clickRow(int i);
    void clickRefresh();

    void rebuild();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncSelection();

    PomodoroModel &m_model;
    Clock &m_clock;
    QList<QPointer<FocusTargetSource>> m_sources;
    QList<FocusCandidate> m_candidates;
    QList<FocusUi::CandidateRow *> m_rows;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    EmptyState *m_empty = nullptr;
    ClockTimer *m_minuteTimer = nullptr;
    int m_rebuilds = 0;
};
