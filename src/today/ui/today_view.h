#pragma once

#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/row_background.h"
#include "components/text_line.h"
#include "platform/calendar/calendar_types.h"
#include "today/ui/page_kit.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class CalendarService;
class Clock;
class ClockTimer;
class DesktopOpener;
class ProminentChip;
class NotchState;
class QStackedLayout;

// What joining a meeting does besides opening the link; tests record the calls.
struct JoinActions
{
    // Counts the meeting in the recap history; runs before the link opens.
    std::function<void()> recordJoined;
};

// One event of today's list: calendar colour, title and times, and a "Now" tag or a join button.
class EventRow final : public RowBackground
{
    Q_OBJECT
public:
    EventRow(const CalendarEvent &event, QWidget *parent = nullptr);
    void refresh(bool selected, const QDateTime &now);
    [[nodiscard]] const CalendarEvent &event() const { return m_event; }
    [[nodiscard]] QString trailingText() const; // "Now", the join label, or empty
    [[nodiscard]] TodayKit::JoinButton *joinButton() const { return m_join; }

    [[nodiscard]] static bool isNow(const CalendarEvent &event, const QDateTime &now);
    [[nodiscard]] static bool startsSoon(const CalendarEvent &event, const QDateTime &now);
    [[nodiscard]] static QString timeText(const CalendarEvent &event);

signals:
    void joinRequested(const QUrl &url);

private:
    CalendarEvent m_event;
    std::optional<QUrl> m_link;
    TextLine *m_title;
    TextLine *m_time;
    QWidget *m_nowTag;
    TodayKit::JoinButton *m_join;
};

// The "today" tool: today's events, the selected one in detail, and join buttons.
class TodayView final : public QWidget
{
    Q_OBJECT
public:
    TodayView(CalendarService &calendar, NotchState &state, Clock &clock, DesktopOpener &opener,
        TodayKit::CalendarFolderAccess folder, JoinActions actions, QWidget *parent = nullptr);
    ~TodayView() override;

    struct Occurrence
    {
        QString identifier;
        std::optional<QDateTime> start;
    };
    // The row shown in detail: the tapped one, else the announced meeting (each by identifier
    // and start first, then identifier), else the first timed event, else the first event.
    [[nodiscard]] static int selectedIndex(const QList<CalendarEvent> &events, const std::optional<Occurrence> &tapped,
        const std::optional<Occurrence> &headsUp);
    [[nodiscard]] static QString whenText(const CalendarEvent &event);
    [[nodiscard]] static std::optional<QString> countdown(const CalendarEvent &event, const QDateTime &now);
    [[nodiscard]] static QString subtitle(const QList<CalendarEvent> &events, const QDateTime &now);

    // What the page shows, for tests.
    [[nodiscard]] PermissionPrompt *prompt() const;
    [[nodiscard]] QList<EventRow *> rows() const;
    [[nodiscard]] std::optional<CalendarEvent> selectedEvent() const;
    [[nodiscard]] EmptyState *listEmptyState() const { return m_listEmpty; }
    [[nodiscard]] EmptyState *detailEmptyState() const { return m_detailEmpty; }
    [[nodiscard]] QStringList detailTexts() const;
    [[nodiscard]] ProminentChip *detailJoinButton() const;
    [[nodiscard]] bool tickerActive() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void refresh();
    void rebuildDetail(const std::optional<CalendarEvent> &event);
    void scheduleTick();
    void join(const QUrl &url);

    CalendarService &m_calendar;
    Clock &m_clock;
    DesktopOpener &m_opener;
    TodayKit::CalendarFolderAccess m_folder;
    JoinActions m_actions;
    PanelHeaderBinding *m_header; // owned by the view
    QStackedLayout *m_stack;
    PermissionPrompt *m_askPrompt;
    PermissionPrompt *m_offPrompt;
    QWidget *m_content;
    TodayKit::RowList *m_list;
    EmptyState *m_listEmpty;
    QWidget *m_detailBox;
    EmptyState *m_detailEmpty;
    QWidget *m_detail = nullptr;
    std::optional<Occurrence> m_tapped;
    ClockTimer *m_ticker;
    bool m_shown = false;
};
