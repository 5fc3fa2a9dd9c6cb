#pragma once

#include "components/animation.h"
#include "core/quick_toggle.h"
#include "dashboard/dash_texts.h"
#include "dashboard/ui/dashboard_models.h"

#include <QPointer>
#include <QWidget>

class ChipButton;
class CircleIconButton;
class ClockTimer;
class EmptyState;
class NotchState;
class PressableButton;
class ProgressRing;
class SectionTitle;
class SessionBlocks;
class StatusTag;
class TextLine;
class ThinBar;
class TitleSubtitle;
class QMimeData;
struct CalendarEvent;
struct CalendarReminder;
struct ShelfItem;

// One cell view per dashboard tile. Cells keep no data: they follow their model's change
// signals and every tap is one call into that model.
namespace Dashboard {

class MiniEmpty;
class NoticeLine;
class RowList;

class TodayCell final : public QWidget
{
    Q_OBJECT
public:
    TodayCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    [[nodiscard]] ChipButton *allowButton() const { return m_allow; }
    [[nodiscard]] RowList *lines() const { return m_lines; }
    // "All day", or the start and end times joined by an en dash.
    [[nodiscard]] static QString timeText(const CalendarEvent &event);

private:
    void refresh();
    DashboardModels m_models;
    MiniEmpty *m_empty;
    ChipButton *m_allow;
    RowList *m_lines;
};

class PomodoroCell final : public QWidget
{
    Q_OBJECT
public:
    PomodoroCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *time() const { return m_time; }
    [[nodiscard]] StatusTag *tag() const { return m_tag; }
    [[nodiscard]] TextLine *statusText() const { return m_status; }
    [[nodiscard]] ProgressRing *ring() const { return m_ring; }
    [[nodiscard]] SessionBlocks *blocks() const { return m_blocks; }
    [[nodiscard]] CircleIconButton *resetButton() const { return m_reset; }
    [[nodiscard]] CircleIconButton *playButton() const { return m_play; }
    [[nodiscard]] CircleIconButton *skipButton() const { return m_skip; }

private:
    void refreshTime();
    void refreshState();
    DashboardModels m_models;
    ProgressRing *m_ring;
    TextLine *m_time;
    StatusTag *m_tag;
    TextLine *m_status;
    SessionBlocks *m_blocks;
    CircleIconButton *m_reset;
    CircleIconButton *m_play;
    CircleIconButton *m_skip;
};

// Today's pointer distance with the card's save and share buttons.
class CursorMileageRow final : public QWidget
{
    Q_OBJECT
public:
    CursorMileageRow(const DashboardModels &models, NotchState &state, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *distance() const { return m_distance; }
    [[nodiscard]] TextLine *cursorWord() const { return m_cursor; }
    [[nodiscard]] CircleIconButton *saveButton() const { return m_save; }
    [[nodiscard]] CircleIconButton *shareButton() const { return m_share; }
    [[nodiscard]] bool isSaved() const { return m_saved; }
    // Whether a card is being drawn and written.
    [[nodiscard]] bool isSaving() const { return m_saving; }
    static constexpr qint64 kSavedMs = 1800;

private:
    void refresh();
    void saveCard();
    void share();
    void setSaved(bool saved);
    DashboardModels m_models;
    QPointer<NotchState> m_state;
    TextLine *m_distance;
    TextLine *m_cursor = nullptr;
    CircleIconButton *m_save;
    CircleIconButton *m_share;
    ClockTimer *m_savedTimer;
    bool m_saved = false;
    bool m_saving = false;
};

class DayProgressCell final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kRefreshMs = 60'000;
    DayProgressCell(const DashboardModels &models, NotchState &state, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *window() const { return m_window; }
    [[nodiscard]] TextLine *amount() const { return m_amount; }
    [[nodiscard]] TextLine *label() const { return m_label; }
    [[nodiscard]] ThinBar *bar() const { return m_bar; }
    [[nodiscard]] TextLine *tip() const { return m_tip; }
    [[nodiscard]] CursorMileageRow *mileage() const { return m_mileage; }
    [[nodiscard]] bool isRefreshing() const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    DashboardModels m_models;
    TextLine *m_window;
    TextLine *m_amount;
    TextLine *m_label;
    ThinBar *m_bar;
    CursorMileageRow *m_mileage;
    TextLine *m_tip;
    ClockTimer *m_timer;
};

class TasksCell final : public QWidget
{
    Q_OBJECT
public:
    TasksCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *count() const { return m_count; }
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    [[nodiscard]] RowList *rows() const { return m_rows; }

private:
    void refresh();
    DashboardModels m_models;
    TextLine *m_count;
    MiniEmpty *m_empty;
    RowList *m_rows;
};

class NotesCell final : public QWidget
{
    Q_OBJECT
public:
    NotesCell(const DashboardModels &models, NotchState &state, QWidget *parent = nullptr);
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    [[nodiscard]] RowList *rows() const { return m_rows; }
    [[nodiscard]] PressableButton *newButton() const { return m_new; }

private:
    void refresh();
    void open(const QUuid &id);
    void showNotes();
    DashboardModels m_models;
    QPointer<NotchState> m_state;
    PressableButton *m_new;
    MiniEmpty *m_empty;
    RowList *m_rows;
};

class RemindersCell final : public QWidget
{
    Q_OBJECT
public:
    RemindersCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] SectionTitle *title() const { return m_title; }
    [[nodiscard]] EmptyState *caughtUp() const { return m_caughtUp; }
    [[nodiscard]] ChipButton *allowButton() const { return m_allow; }
    [[nodiscard]] MiniEmpty *off() const { return m_off; }
    [[nodiscard]] RowList *rows() const { return m_rows; }
    // "Today 5:00 PM", a day and time, a day alone for a whole-day due date, or nothing.
    [[nodiscard]] static std::optional<QString> due(const CalendarReminder &reminder, const QDateTime &now);

private:
    void refresh();
    DashboardModels m_models;
    SectionTitle *m_title;
    EmptyState *m_caughtUp;
    ChipButton *m_allow;
    MiniEmpty *m_off;
    RowList *m_rows;
};

class MusicCell final : public QWidget
{
    Q_OBJECT
public:
    MusicCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    [[nodiscard]] QWidget *playing() const { return m_playing; }
    [[nodiscard]] TextLine *trackTitle() const { return m_title; }
    [[nodiscard]] TextLine *artist() const { return m_artist; }
    [[nodiscard]] CircleIconButton *playButton() const { return m_play; }
    [[nodiscard]] CircleIconButton *nextButton() const { return m_next; }
    [[nodiscard]] QWidget *artwork() const { return m_artwork; }

private:
    void refresh();
    DashboardModels m_models;
    MiniEmpty *m_empty;
    QWidget *m_playing;
    QWidget *m_artwork;
    TextLine *m_title;
    TextLine *m_artist;
    CircleIconButton *m_previous;
    CircleIconButton *m_play;
    CircleIconButton *m_next;
};

class AIUsageCell final : public QWidget
{
    Q_OBJECT
public:
    AIUsageCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *tokens() const { return m_tokens; }
    // "today" after the tokens, which gives way where even figures drawn smaller leave no room.
    [[nodiscard]] TextLine *todayLine() const { return m_today; }
    [[nodiscard]] TextLine *cost() const { return m_cost; }
    [[nodiscard]] ThinBar *bar() const { return m_bar; }
    [[nodiscard]] TextLine *windowLine() const { return m_window; }

private:
    void refresh();
    DashboardModels m_models;
    TextLine *m_tokens;
    TextLine *m_today;
    TextLine *m_cost;
    ThinBar *m_bar;
    TextLine *m_window;
};

// A labelled bar with its percentage.
class Meter final : public QWidget
{
    Q_OBJECT
public:
    explicit Meter(QWidget *parent = nullptr);
    void set(const QString &label, double value, const QColor &color);
    [[nodiscard]] TextLine *label() const { return m_label; }
    [[nodiscard]] TextLine *percent() const { return m_percent; }
    [[nodiscard]] ThinBar *bar() const { return m_bar; }

private:
    TextLine *m_label;
    TextLine *m_percent;
    ThinBar *m_bar;
};

class SystemStatsCell final : public QWidget
{
    Q_OBJECT
public:
    SystemStatsCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] Meter *cpu() const { return m_cpu; }
    [[nodiscard]] Meter *memory() const { return m_memory; }
    [[nodiscard]] Meter *third() const { return m_third; }

private:
    void refresh();
    DashboardModels m_models;
    Meter *m_cpu;
    Meter *m_memory;
    Meter *m_third;
};

class DevServersCell final : public QWidget
{
    Q_OBJECT
public:
    DevServersCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *count() const { return m_count; }
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    [[nodiscard]] RowList *rows() const { return m_rows; }

private:
    void refresh();
    DashboardModels m_models;
    TextLine *m_count;
    MiniEmpty *m_empty;
    RowList *m_rows;
};

// One file on the dashboard's shelf: its icon and middle-cut name, dimmed when the file is gone;
// dragging it hands out the file, or nothing when it is gone.
class ShelfFileTile final : public QWidget
{
    Q_OBJECT
public:
    ShelfFileTile(const ShelfItem &item, QWidget *parent = nullptr);
    [[nodiscard]] bool isAvailable() const { return m_path.has_value(); }
    // The name is cut to this width at most, centred under the icon (the tile's by default).
    void setNameWidth(int width);
    [[nodiscard]] QString shownName() const;
    [[nodiscard]] QMimeData *dragData() const;
    static constexpr int kWidth = 46;
    static constexpr int kIconSide = 34;
    // The icon over its name.
    [[nodiscard]] static int fullHeight();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QString m_name;
    std::optional<QString> m_path;
    QString m_iconName;
    int m_nameWidth = kWidth;
    QPoint m_pressPos;
    bool m_pressed = false;
};

class ShelfCell final : public QWidget
{
    Q_OBJECT
public:
    ShelfCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *count() const { return m_count; }
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    // The newest files' tiles, newest first.
    [[nodiscard]] QList<ShelfFileTile *> tiles() const;
    // The width of the cell's content area, without the padding its tiles may run into.
    [[nodiscard]] int contentWidth() const;
    static constexpr int kTiles = 4;
    static constexpr int kTileSpacing = 8;
    // The least room between two tiles' names.
    static constexpr int kNameGap = 4;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void placeTiles();
    DashboardModels m_models;
    TextLine *m_count;
    MiniEmpty *m_empty;
    QWidget *m_files;
    QWidget *m_tileRow;
    QList<ShelfFileTile *> m_shown;
};

class ScreenTimeCell final : public QWidget
{
    Q_OBJECT
public:
    ScreenTimeCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] TextLine *total() const { return m_total; }
    [[nodiscard]] QWidget *top() const { return m_top; }
    [[nodiscard]] TextLine *nothing() const { return m_nothing; }

private:
    void refresh();
    DashboardModels m_models;
    TextLine *m_total;
    QWidget *m_top;
    QWidget *m_topIcon;
    TextLine *m_topName;
    TextLine *m_topTime;
    TextLine *m_nothing;
};

class AppRow;
class PageDots;
class ToggleGridView;

// The desktop's favourite applications, five to a page, and a tap opens one.
class LauncherCell final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 5;
    LauncherCell(const DashboardModels &models, QWidget *parent = nullptr);
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    [[nodiscard]] PressableButton *backButton() const { return m_back; }
    [[nodiscard]] PressableButton *forwardButton() const { return m_forward; }
    [[nodiscard]] TextLine *counter() const { return m_counter; }
    // The icon buttons of the page shown, left to right.
    [[nodiscard]] QList<QWidget *> icons() const;
    [[nodiscard]] PageDots *dots() const { return m_dots; }
    [[nodiscard]] int page() const { return m_page; }
    // The line saying an application could not be opened.
    [[nodiscard]] NoticeLine *notice() const { return m_notice; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void setPage(int page);
    DashboardModels m_models;
    int m_page = 0;
    PressableButton *m_back;
    PressableButton *m_forward;
    TextLine *m_counter;
    MiniEmpty *m_empty;
    QWidget *m_apps;
    AppRow *m_row;
    PageDots *m_dots;
    NoticeLine *m_notice;
};

// One dot per page, the one shown wide.
class PageDots final : public QWidget
{
    Q_OBJECT
public:
    explicit PageDots(QWidget *parent = nullptr);
    void set(int pages, int shown);
    // Each dot's rectangle, left to right.
    [[nodiscard]] QList<QRectF> dots() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pages = 1;
    int m_shown = 0;
    // The wide dot's place, sliding between pages.
    Anim::SpringValue m_at;
};

// The chosen system toggles that work here, as round buttons five to a row; a lit ring and
// glow on those that are on; a line under them when one did not work.
class QuickTogglesCell final : public QWidget
{
    Q_OBJECT
public:
    QuickTogglesCell(const DashboardModels &models, NotchState &state, QWidget *parent = nullptr);
    [[nodiscard]] MiniEmpty *empty() const { return m_empty; }
    [[nodiscard]] ToggleGridView *grid() const { return m_grid; }
    // The buttons shown, in order, with their toggles.
    [[nodiscard]] QList<QWidget *> buttons() const;
    [[nodiscard]] QList<QuickToggle> shown() const;
    [[nodiscard]] NoticeLine *notice() const { return m_notice; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    DashboardModels m_models;
    QPointer<NotchState> m_state;
    MiniEmpty *m_empty;
    ToggleGridView *m_grid;
    NoticeLine *m_notice;
};

} // namespace Dashboard
