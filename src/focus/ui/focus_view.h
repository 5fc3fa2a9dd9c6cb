#pragma once

#include "core/focus_target.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppSettings;
class Clock;
class DialColumn;
class FocusTargetColumn;
class ModesColumn;
class NotchState;
class PomodoroModel;
class StopwatchModel;

// The focus tool: dial, modes and focus-target columns, plus the panel header's session count,
// "Edit" and reset. Holds no timer state: everything follows the models.
class FocusView final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        PomodoroModel &model;
        StopwatchModel &stopwatch;
        AppSettings &settings;
        Clock &clock;
        QList<FocusTargetSource *> sources;
        // Opens the settings window (on the page the settings store names).
        std::function<void()> openSettings;
    };

    FocusView(Services services, NotchState *state, QWidget *parent = nullptr);

    [[nodiscard]] DialColumn *dialColumn() const { return m_dial; }
    [[nodiscard]] ModesColumn *modesColumn() const { return m_modes; }
    [[nodiscard]] FocusTargetColumn *targetColumn() const { return m_targets; }
    [[nodiscard]] QWidget *headerActions() const { return m_headerActions; }
    // "0 sessions today", "1 session today".
    [[nodiscard]] QString headerSubtitle() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void writeHeader();

    PomodoroModel &m_model;
    QPointer<NotchState> m_state;
    DialColumn *m_dial = nullptr;
    QWidget *m_hairline = nullptr;
    ModesColumn *m_modes = nullptr;
    FocusTargetColumn *m_targets = nullptr;
    QWidget *m_headerActions = nullptr;
    QList<QPointer<FocusTargetSource>> m_sources;
};
