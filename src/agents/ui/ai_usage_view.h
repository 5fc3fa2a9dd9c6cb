#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class AIUsageModel;
class AgentHooks;
class DesktopOpener;
class AppSettings;
class CircleIconButton;
class ChipButton;
class EmptyState;
class NotchState;
class PanelHeaderBinding;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SessionRowWidget;
class StatRowWidget;
class WeekChartWidget;
class WindowStripWidget;

// The page of the AI usage tool: today's agent sessions, the current 5-hour window, the last
// seven days and the totals, with a window gauge, the alerts bell and a rescan button in the
// panel header. It owns no data: everything is read from the model when it publishes.
class AIUsageView final : public QWidget
{
    Q_OBJECT
public:
    AIUsageView(AIUsageModel &model, AgentHooks &hooks, DesktopOpener &opener, NotchState &state, AppSettings &settings,
        QWidget *parent = nullptr);
    ~AIUsageView() override;

    // The header's actions (the window pill, the bell and the rescan button).
    [[nodiscard]] QWidget *headerActions() const { return m_actions; }
    [[nodiscard]] bool alertsOn() const { return m_alertsOn; }
    // The bell's action: install or remove the hook, then show what the settings file holds.
    void toggleAlerts();
    [[nodiscard]] int rowCount() const { return int(m_rows.size()); }
    // Runs the row's context-menu item by its position (0 = reveal the log, 1 = open the folder).
    void triggerRowAction(int row, int item);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *buildSessionColumn();
    [[nodiscard]] QWidget *buildFiguresColumn();
    void addHeaderActions();
    void refresh();
    void rebuildRows();
    void refreshBell();

    AIUsageModel &m_model;
    AgentHooks &m_hooks;
    DesktopOpener &m_opener;
    NotchState &m_state;
    AppSettings &m_settings;
    bool m_alertsOn = false;

    QWidget *m_left = nullptr;
    WindowStripWidget *m_strip = nullptr;
    EmptyState *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<SessionRowWidget *> m_rows;
    qsizetype m_activeRows = 0;
    WeekChartWidget *m_chart = nullptr;
    StatRowWidget *m_todayRow = nullptr;
    StatRowWidget *m_weekRow = nullptr;
    QWidget *m_actions = nullptr;
    ChipButton *m_pill = nullptr;
    CircleIconButton *m_bell = nullptr;
    PanelHeaderBinding *m_header = nullptr;
    QTimer *m_tick = nullptr;
};
