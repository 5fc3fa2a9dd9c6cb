#pragma once

#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/quick_add_field.h"
#include "components/row_background.h"
#include "components/text_line.h"
#include "platform/calendar/calendar_types.h"
#include "today/ui/page_kit.h"

#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class DesktopOpener;
class ChipButton;
class ClockTimer;
class NotchState;
class QStackedLayout;
class RemindersService;

// One open to-do: a tick button, its title and when it is due.
class ReminderRow final : public RowBackground
{
    Q_OBJECT
public:
    ReminderRow(
        RemindersService &service, const CalendarReminder &reminder, const QDateTime &now, QWidget *parent = nullptr);
    [[nodiscard]] const CalendarReminder &reminder() const { return m_reminder; }
    [[nodiscard]] TodayKit::SymbolButton *tickButton() const { return m_tick; }
    [[nodiscard]] TextLine *dueLine() const { return m_due; }

    // "Today", "Overdue · <date>" or the date; none for an undated to-do.
    [[nodiscard]] static std::optional<QString> dueText(const CalendarReminder &reminder, const QDateTime &now);
    // Due before the start of today.
    [[nodiscard]] static bool isOverdue(const CalendarReminder &reminder, const QDateTime &now);

private:
    CalendarReminder m_reminder;
    TodayKit::SymbolButton *m_tick;
    TextLine *m_due;
};

// The "reminders" tool: quick add, the open to-dos, and counts of overdue, today and later.
class RemindersView final : public QWidget
{
    Q_OBJECT
public:
    RemindersView(RemindersService &service, NotchState &state, Clock &clock, DesktopOpener &opener,
        TodayKit::CalendarFolderAccess folder, QWidget *parent = nullptr);
    ~RemindersView() override;

    struct Counts
    {
        int overdue = 0;
        int dueToday = 0;
        int later = 0;
    };
    [[nodiscard]] static Counts counts(const QList<CalendarReminder> &reminders, const QDateTime &now);
    [[nodiscard]] static QString subtitle(
        CalendarAccess status, const QList<CalendarReminder> &reminders, const QDateTime &now);
    // Launches the first installed task application (looked up by desktop-entry id); false when
    // there is none.
    static bool openTaskApplication(DesktopOpener &opener);

    [[nodiscard]] PermissionPrompt *prompt() const;
    [[nodiscard]] QuickAddField *addField() const { return m_add; }
    [[nodiscard]] EmptyState *emptyState() const { return m_empty; }
    [[nodiscard]] QList<ReminderRow *> rows() const;
    [[nodiscard]] QList<int> statValues() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] ChipButton *openButton() const { return m_open; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void scheduleMidnight();

    RemindersService &m_service;
    Clock &m_clock;
    DesktopOpener &m_opener;
    TodayKit::CalendarFolderAccess m_folder;
    PanelHeaderBinding *m_header; // owned by the view
    QStackedLayout *m_stack;
    PermissionPrompt *m_askPrompt;
    PermissionPrompt *m_offPrompt;
    QWidget *m_content;
    QuickAddField *m_add;
    TextLine *m_error;
    EmptyState *m_empty;
    TodayKit::RowList *m_list;
    QList<TextLine *> m_stats;
    ChipButton *m_open;
    ClockTimer *m_midnight;
};
