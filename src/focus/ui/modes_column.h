#pragma once

#include <QWidget>

class PomodoroModel;
class StopwatchModel;
class AppSettings;

namespace FocusUi {
class ModeRow;
class StopwatchRow;
} // namespace FocusUi

// The focus tool's middle column: the five timer modes with their lengths, and the stopwatch.
// Choosing a mode never starts a timer; it abandons a running one.
class ModesColumn final : public QWidget
{
    Q_OBJECT
public:
    ModesColumn(PomodoroModel &model, StopwatchModel &stopwatch, AppSettings &settings, QWidget *parent = nullptr);

    // The width at which every mode's name and length and the stopwatch show whole.
    [[nodiscard]] int neededWidth() const;
    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] QString rowMinutes(int row) const;
    [[nodiscard]] bool rowSelected(int row) const;
    void clickRow(int row);
    [[nodiscard]] QString stopwatchText() const;
    // Whether the stopwatch's time is rolling to a new text.
    [[nodiscard]] bool stopwatchRolling() const;
    [[nodiscard]] bool stopwatchResetShown() const;
    void clickStopwatch();
    void clickStopwatchReset();

private:
    void sync();

    PomodoroModel &m_model;
    StopwatchModel &m_stopwatch;
    QList<FocusUi::ModeRow *> m_rows;
    FocusUi::StopwatchRow *m_stopwatchRow = nullptr;
};
