#pragma once

#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/quick_add_field.h"
#include "components/row_background.h"
#include "components/text_line.h"
#include "today/task_store.h"
#include "today/ui/page_kit.h"

#include <QWidget>

class Clock;
class NotchState;
class ChipButton;
class ClockTimer;
class ThinBar;

// One task in either list: check button, title, and a trash button under the pointer.
class TaskRow final : public RowBackground
{
    Q_OBJECT
public:
    TaskRow(TaskStore &store, TodoItem item, QWidget *parent = nullptr);
    [[nodiscard]] const TodoItem &item() const { return m_item; }
    [[nodiscard]] TodayKit::SymbolButton *checkButton() const { return m_check; }
    [[nodiscard]] TodayKit::SymbolButton *trashButton() const { return m_trash; }
    [[nodiscard]] TextLine *titleLine() const { return m_title; }

private:
    TaskStore &m_store;
    TodoItem m_item;
    TodayKit::SymbolButton *m_check;
    TextLine *m_title;
    TodayKit::SymbolButton *m_trash;
};

// The "tasks" tool: quick add, the open tasks, and a summary with progress and the done tasks.
class TasksView final : public QWidget
{
    Q_OBJECT
public:
    TasksView(TaskStore &store, NotchState &state, Clock &clock, QWidget *parent = nullptr);
    ~TasksView() override;

    [[nodiscard]] static int doneToday(const QList<TodoItem> &doneItems, const QDateTime &now);
    [[nodiscard]] static QString subtitle(const TaskStore &store, const QDateTime &now);

    [[nodiscard]] QuickAddField *addField() const { return m_add; }
    [[nodiscard]] EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QList<TaskRow *> openRows() const;
    [[nodiscard]] QList<TaskRow *> doneRows() const;
    [[nodiscard]] QString openCountText() const;
    // The count of open tasks over the summary, beside the word "open".
    [[nodiscard]] TextLine *openCountLine() const { return m_openCount; }
    [[nodiscard]] QString doneLineText() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool doneSectionVisible() const;
    [[nodiscard]] ChipButton *clearButton() const { return m_clear; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void scheduleMidnight();

    TaskStore &m_store;
    Clock &m_clock;
    PanelHeaderBinding *m_header; // owned by the view
    QuickAddField *m_add;
    EmptyState *m_empty;
    TodayKit::RowList *m_openList;
    TextLine *m_openCount;
    ThinBar *m_bar;
    double m_progress = 0;
    TextLine *m_doneLine;
    QWidget *m_doneHeader;
    ChipButton *m_clear;
    TodayKit::RowList *m_doneList;
    ClockTimer *m_midnight;
};
