// Each cell over a real model of its tool on fakes, in its main states, as a user sees it.
#include "dash_fixture.h"
#include "platform/files/disk_store_file.h"

#include "agents/ai_usage_model.h"
#include "agents/demo_ai_usage.h"
#include "components/buttons.h"
#include "components/gauges.h"
#include "components/layout_marks.h"
#include "components/notch_theme.h"
#include "components/prompts.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "core/dash_tile.h"
#include "dashboard/ui/cell_kit.h"
#include "dashboard/ui/cells.h"
#include "dashboard/ui/dashboard_view.h"
#include "focus/pomodoro_model.h"
#include "focus/pomodoro_notifier.h"
#include "media/media_controller.h"
#include "platform/calendar/fake_calendar_backend.h"
#include "platform/files/file_source.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/procfs/fake_process_table.h"
#include "platform/sound/recording_sound_player.h"
#include "shelf/shelf_store.h"
#include "today/calendar_service.h"
#include "today/notes_store.h"
#include "today/reminders_service.h"
#include "today/task_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QMimeData>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>

using namespace Dashboard;
using dashtest::click;
using dashtest::seen;
using dashtest::show;

namespace {

// --- Kit

class CellKitTest : public dashtest::World
{
};

TEST_F(CellKitTest, CheckCircleShowsItsStateAndCallsOncePerTap)
{
    // Both states are tried, since a press must be reported the same way whether the circle is
    // filled or empty.
    for (const bool done : {true, false}) {
        int taps = 0;
        CheckCircle check(done, [&taps] { ++taps; });
        // The picture is taken before the press, so the colours counted below belong to the state
        // the circle was built with.
        const QImage image = show(check, QSize(22, 22));
        click(check);
        EXPECT_EQ(taps, 1) << done;
        // The filled check paints green; the empty circle only grey.
        int green = 0;
        int grey = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Green has to be bright and well above red. A pixel that fails this counts as
                // grey if it is light enough and its red and green are less than 20 apart; the
                // dark background falls into neither group.
                if (c.green() > 120 && c.green() > c.red() + 60)
                    ++green;
                else if (c.lightness() > 80 && std::abs(c.red() - c.green()) < 20)
                    ++grey;
            }
        }
        // The circle covers only part of the 22 by 22 picture, 484 pixels, so the limits ask for a
        // clear presence of the colour and not for an exact number.
        if (done) {
            EXPECT_GT(green, 60);
        } else {
            // The empty circle must not have a single green pixel, so a faint check drawn in the
            // open state would fail too.
            EXPECT_EQ(green, 0);
            EXPECT_GT(grey, 20);
        }
    }
}

TEST_F(CellKitTest, MiniEmptyCentresItsTwoLinesAtTheLeadingEdge)
{
    MiniEmpty empty(QStringLiteral("No tasks"), QStringLiteral("Add one in Tasks"));
    show(empty);
    // Children come back in the order they were added, so index 0 is the title and index 1 the
    // subtitle.
    const auto lines = empty.findChildren<TextLine *>();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0]->x(), 0);
    const int top = lines[0]->geometry().top();
    const int bottom = lines[1]->geometry().bottom();
    // The space above the title is compared with the space below the subtitle in a cell 128 high,
    // whose last row is 127. A difference of up to 2 covers rounding and uneven line heights.
    EXPECT_NEAR(top, 128 - 1 - bottom, 2) << "the pair sits in the middle of the cell";
}

// A cell as narrow as the smallest panel gives it: a long subtitle goes on to a second line, whole.
TEST_F(CellKitTest, MiniEmptyWrapsALongSubtitleRatherThanCutIt)
{
    const QString subtitle = QStringLiteral("Start a dev server and it shows up here");
    MiniEmpty empty(QStringLiteral("Nothing running"), subtitle);
    show(empty, QSize(150, 128));
    const auto lines = empty.findChildren<TextLine *>();
    ASSERT_EQ(lines.size(), 2);
    const QStringList shown = lines[1]->shownLines();
    EXPECT_EQ(shown.size(), 2);
    // Joining the two drawn lines with a space must give back the full text, which proves that the
    // break fell between words and that nothing was replaced by an ellipsis.
    EXPECT_EQ(shown.join(QLatin1Char(' ')), subtitle);
    EXPECT_LE(lines[1]->geometry().right(), empty.width() - 1);
}

// --- Today

class TodayCellTest : public dashtest::World
{
protected:
    // Full access is the starting point, so that load() brings events in. The access test sets its
    // own state in each round.
    TodayCellTest() { backend.setEventAccess(CalendarAccess::fullAccess); }
    void load(QList<CalendarEvent> events)
    {
        backend.setEvents(std::move(events));
        calendar.refreshIfAuthorized();
        // The fake backend holds its answers back until it is flushed. The loop goes on until a
        // flush has nothing left to deliver, and events run in between so that the service can
        // take in each answer and ask again.
        while (backend.flush() > 0)
            QApplication::processEvents();
    }
    [[nodiscard]] DashboardModels withCalendar()
    {
        DashboardModels m = models();
        m.calendar = &calendar;
        return m;
    }
    // The id also serves as the title, so rows can be recognised by name. Both times fall on the
    // fake clock's own day, which keeps the event within today.
    CalendarEvent event(const QString &id, QTime from, QTime to) const
    {
        CalendarEvent e;
        e.identifier = QStringLiteral("cal/") + id;
        e.title = id;
        e.start = QDateTime(clock.now().date(), from);
        e.end = QDateTime(clock.now().date(), to);
        return e;
    }
    // Declared before the service, which is built from it and therefore has to be destroyed first.
    FakeCalendarBackend backend;
    CalendarService calendar {backend, clock, settings, center, {}};
};

TEST_F(TodayCellTest, AccessStates)
{
    struct Case
    {
        CalendarAccess access;
        bool chip;
        QString title;
        QString subtitle;
    };
    // Denied and restricted look the same to the user. Only the undecided state offers the button,
    // and the table leaves its texts empty because no message is shown then.
    const Case cases[] = {
        {CalendarAccess::notDetermined, true, {}, {}},
        {CalendarAccess::denied, false, "Calendar folder unreadable", "Choose a folder in Velmora"},
        {CalendarAccess::restricted, false, "Calendar folder unreadable", "Choose a folder in Velmora"},
        {CalendarAccess::fullAccess, false, "No events", "Free afternoon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.access));
        // The access is set before load(), because the service refreshes only if it is authorised.
        backend.setEventAccess(c.access);
        load({});
        TodayCell cell(withCalendar());
        show(cell);
        EXPECT_EQ(seen(cell.allowButton()), c.chip);
        // Button and message exclude each other: each state shows exactly one of them.
        EXPECT_EQ(seen(cell.empty()), !c.chip);
        if (!c.chip) {
            EXPECT_EQ(cell.empty()->title(), c.title);
            EXPECT_EQ(cell.empty()->subtitle(), c.subtitle);
        }
    }
}

TEST_F(TodayCellTest, ListsTheFirstTwoEventsWithAllDayFirst)
{
    CalendarEvent allDay = event(QStringLiteral("Holiday"), QTime(0, 0), QTime(0, 0));
    allDay.isAllDay = true;
    // An all-day event runs from midnight to midnight of the next day, so its end is not on the
    // same date as its start.
    allDay.end = allDay.start.addDays(1);
    CalendarEvent untitled = event(QStringLiteral("x"), QTime(13, 0), QTime(13, 30));
    untitled.title.reset();
    // Given out of order on purpose. The cell has to put the all-day event first and then the one
    // at 13:00, which leaves the one at 15:00 out of the two rows.
    load({event(QStringLiteral("Review"), QTime(15, 0), QTime(15, 30)), untitled, allDay});
    TodayCell cell(withCalendar());
    cell.setObjectName(QStringLiteral("today-cell"));
    show(cell);
    ASSERT_EQ(cell.lines()->count(), 2);
    // All-day first, then by start; the untitled event reads "Untitled".
    EXPECT_EQ(cell.lines()->row(0)->accessibleName(), QStringLiteral("Holiday"));
    EXPECT_EQ(cell.lines()->row(1)->accessibleName(), QStringLiteral("Untitled"));
    EXPECT_EQ(TodayCell::timeText(allDay), QStringLiteral("All day"));
    // The time and PM are joined by a narrow no-break space (U+202F), and the two times by an en
    // dash with ordinary spaces. An ordinary space before PM would not match.
    EXPECT_EQ(TodayCell::timeText(untitled), QStringLiteral("1:00\u202fPM \u2013 1:30\u202fPM"));
    EXPECT_FALSE(seen(cell.empty()));
}

TEST_F(TodayCellTest, JoinCountsTheMeetingOnceBeforeOpeningTheLink)
{
    CalendarEvent call = event(QStringLiteral("Standup"), QTime(12, 30), QTime(12, 45));
    // The link is given only as the event's location. The cell has to find it there and work out
    // the service's name for the tooltip.
    call.location = QStringLiteral("https://us02web.zoom.us/j/123456789");
    load({call, event(QStringLiteral("Lunch"), QTime(13, 0), QTime(14, 0))});
    TodayCell cell(withCalendar());
    show(cell);
    const auto joins = cell.findChildren<PressableButton *>();
    ASSERT_EQ(joins.size(), 1) << "only the event with a meeting link has a join button";
    EXPECT_EQ(joins[0]->toolTip(), QStringLiteral("Join Zoom"));

    // Starting at -1 separates "the history never changed" from "it changed while no link had been
    // opened", which is 0.
    qsizetype opensWhenCounted = -1;
    // The number of opened links is noted at the moment the history changes, which is how the
    // order of the two steps becomes visible after the press.
    QObject::connect(&history, &WrappedHistory::changed, &cell, [&] { opensWhenCounted = opener.calls().size(); });
    click(*joins[0]);
    EXPECT_EQ(opensWhenCounted, 0) << "the join is counted before the link opens";
    ASSERT_EQ(opener.calls().size(), 1);
    EXPECT_EQ(opener.calls()[0].arguments, QStringList {QStringLiteral("https://us02web.zoom.us/j/123456789")});
    // Summed over all days, so the check does not depend on which day the history files the
    // meeting under, and a double count would show as 2.
    int joined = 0;
    for (const auto &day : history.days())
        joined += day.meetingsJoined;
    EXPECT_EQ(joined, 1);
}

TEST_F(TodayCellTest, JoinTooltipShowsTheVerbOnce)
{
    // The Google Meet link gets the service's name after the verb. For the Jitsi link the tooltip
    // is the verb alone and must not read "Join Join".
    const struct
    {
        const char *link;
        const char *tip;
    } cases[] = {{"https://meet.google.com/abc-defg-hij", "Join Meet"}, {"https://meet.jit.si/team-retro", "Join"}};
    for (const auto &c : cases) {
        CalendarEvent call = event(QStringLiteral("Standup"), QTime(12, 30), QTime(12, 45));
        call.location = QString::fromLatin1(c.link);
        load({call});
        TodayCell cell(withCalendar());
        show(cell);
        const auto joins = cell.findChildren<PressableButton *>();
        ASSERT_EQ(joins.size(), 1) << c.link;
        EXPECT_EQ(joins[0]->toolTip(), QString::fromLatin1(c.tip)) << c.link;
    }
}

// --- Pomodoro

class PomodoroCellTest : public dashtest::World
{
protected:
    PomodoroCellTest() { notifier.registerCategories(); }
    [[nodiscard]] DashboardModels withModel()
    {
        DashboardModels m = models();
        m.pomodoro = &model;
        return m;
    }
    // The order matters: the notifier is built from the fake below it, and the model from the
    // notifier and the sound player. Destruction runs the other way round.
    FakeUserNotifier userNotifier;
    RecordingSoundPlayer sound;
    PomodoroNotifier notifier {userNotifier, settings};
    PomodoroModel model {{clock, settings, center, notifier, sound, history}};
};

TEST_F(PomodoroCellTest, StartPauseResumeFromTheCell)
{
    PomodoroCell cell(withModel());
    cell.setObjectName(QStringLiteral("pomodoro-cell"));
    show(cell);
    EXPECT_EQ(cell.time()->text(), QStringLiteral("25:00"));
    EXPECT_EQ(cell.tag()->shownText(), QStringLiteral("WORK"));
    EXPECT_EQ(cell.statusText()->text(), QStringLiteral("Ready"));
    EXPECT_EQ(cell.playButton()->systemName(), QStringLiteral("play.fill"));
    EXPECT_EQ(cell.playButton()->toolTip(), QStringLiteral("Start"));

    click(*cell.playButton());
    EXPECT_EQ(model.status(), PomodoroModel::Status::running);
    // The total is in seconds, 1500 for the 25-minute block that the cell showed before the start.
    EXPECT_EQ(model.total(), 25 * 60);
    EXPECT_EQ(cell.statusText()->text(), QStringLiteral("Running"));
    EXPECT_EQ(cell.playButton()->systemName(), QStringLiteral("pause.fill"));
    EXPECT_EQ(cell.playButton()->toolTip(), QStringLiteral("Pause"));
    clock.advanceSeconds(60);
    EXPECT_EQ(cell.time()->text(), QStringLiteral("24:00"));
    // One minute of 25 has passed, 60 / 1500 = 0.04, so the ring fills with the time spent and not
    // with the time left.
    EXPECT_NEAR(cell.ring()->progress(), 1.0 / 25, 1e-3);

    click(*cell.playButton());
    EXPECT_EQ(model.status(), PomodoroModel::Status::paused);
    EXPECT_EQ(cell.statusText()->text(), QStringLiteral("Paused"));
    EXPECT_EQ(cell.playButton()->systemName(), QStringLiteral("play.fill"));
    // The same button starts, pauses and resumes, so what a press does depends on the model's
    // state at that moment.
    click(*cell.playButton());
    EXPECT_EQ(model.status(), PomodoroModel::Status::running);
}

TEST_F(PomodoroCellTest, StartRunsACountedWorkBlockWhateverModeTheFocusToolLeft)
{
    // Puts the model in a mode that the cell itself does not offer, as if the user had left the
    // Focus tool there.
    model.setMode(PomodoroModel::Mode::quickTimer);
    PomodoroCell cell(withModel());
    show(cell);
    click(*cell.playButton());
    EXPECT_EQ(model.mode(), PomodoroModel::Mode::work);
    EXPECT_EQ(model.total(), settings.focusMinutes() * 60);
    // One second more than what is left carries the block past its end, since only a finished
    // block may be counted.
    clock.advanceSeconds(model.remaining() + 1);
    EXPECT_EQ(model.sessionsToday().size(), 1) << "the block is counted";
    // The row of blocks in the cell must show the same one block as the model, without the cell
    // being shown again.
    EXPECT_EQ(cell.blocks()->layoutNow().shown, 1);
}

TEST_F(PomodoroCellTest, BreakPhaseTurnsTagAndRingGreenAndSkipAndResetPassThrough)
{
    PomodoroCell cell(withModel());
    show(cell);
    click(*cell.playButton());
    click(*cell.skipButton()); // ends the running work block, the break is queued
    EXPECT_EQ(model.phase(), PomodoroModel::Phase::shortBreak);
    EXPECT_EQ(cell.tag()->shownText(), QStringLiteral("BREAK"));
    const QImage image = show(cell);
    // The tag's capsule is tinted green.
    const QRect tag = cell.tag()->geometry();
    bool green = false;
    // The scan runs along the tag's middle row and stops at the first clearly green pixel. One
    // fixed point could fall on a letter instead of the tint.
    for (int x = tag.left(); x <= tag.right() && !green; ++x) {
        const QColor c = image.pixelColor(x, tag.center().y());
        green = c.green() > c.red() + 20 && c.green() > c.blue() + 10;
    }
    EXPECT_TRUE(green);
    // Reset is pressed while the break is queued and not running; it has to bring the model back
    // to idle from there too.
    click(*cell.resetButton());
    EXPECT_EQ(model.status(), PomodoroModel::Status::idle);
}

// --- Day progress and cursor mileage

class DayProgressCellTest : public dashtest::World
{
};

TEST_F(DayProgressCellTest, ThroughTheWorkday)
{
    struct Case
    {
        QTime at;
        QString amount;
        QString label;
        bool bar;
    };
    // The day runs from 9 to 18. At 8:00 there is one hour until the start, at 12:00 six are left,
    // and at exactly 18:00 the day already counts as done. The bar belongs to the working hours
    // only.
    const Case cases[] = {
        {QTime(8, 0), "1h", "until start", false},
        {QTime(12, 0), "6h", "left today", true},
        {QTime(18, 0), "Day done", "", false},
    };
    for (const Case &c : cases) {
        // The time is set before the cell is built, so every round starts fresh and does not
        // depend on the minute refresh.
        clock.setWallTime(QDateTime(QDate(2026, 12, 8), c.at));
        DayProgressCell cell(models(), state);
        show(cell);
        EXPECT_EQ(cell.window()->text(), QStringLiteral("9 \u2013 18"));
        EXPECT_EQ(cell.amount()->text(), c.amount);
        EXPECT_EQ(cell.label()->text(), c.label);
        EXPECT_EQ(seen(cell.bar()), c.bar);
        EXPECT_FALSE(cell.tip()->text().isEmpty());
    }
}

TEST_F(DayProgressCellTest, RefreshesEachMinuteOnlyWhileShownAndAtOnceOnNewHours)
{
    clock.setWallTime(QDateTime(QDate(2026, 12, 8), QTime(12, 0)));
    // The cell sits in a panel of its own so that hiding the panel hides the cell as well, the way
    // the dashboard disappears with its container.
    QWidget panel;
    auto *cell = new DayProgressCell(models(), state, &panel);
    show(panel, QSize(172, 128));
    EXPECT_TRUE(cell->isRefreshing());
    // An hour on the fake clock takes it from 12:00 to 13:00. With the day ending at 18:00 this
    // leaves 5h, which the cell can only know by having refreshed.
    clock.advanceSeconds(60 * 60);
    EXPECT_EQ(cell->amount()->text(), QStringLiteral("5h"));
    panel.hide();
    EXPECT_FALSE(cell->isRefreshing()) << "no wake-ups while the dashboard is not shown";
    // The setting is in minutes after midnight, so this is 20:00. The cell is hidden and no longer
    // ticking, yet it must react at once: from 13:00 that leaves 7h.
    settings.setWorkdayEndMinutes(20 * 60);
    EXPECT_EQ(cell->window()->text(), QStringLiteral("9 \u2013 20"));
    EXPECT_EQ(cell->amount()->text(), QStringLiteral("7h"));
}

// Events run until done() holds or 5 s pass.
bool runUntil(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(5000);
    // The condition is tested before any event is processed, so one that already holds returns
    // straight away. Each pass runs events for at most about 20 ms before asking again.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition that came true in the last pass still counts although the
    // time has run out.
    return done();
}

TEST_F(DayProgressCellTest, MileageSaveShowsACheckForAWhileAndAFailureNothing)
{
    // Atomic because the writer that reads it may run on another thread than the test that changes
    // it.
    std::atomic<bool> succeed = true;
    int saves = 0;
    DashboardModels m = models();
    // The work is in two steps: the outer call is made when a save starts and is counted here; the
    // function it returns does the writing and reports the file's path, or nothing when it failed.
    m.saveMileageCard = [&](double) -> DashboardModels::CardWrite {
        ++saves;
        return [&succeed]() -> std::optional<QString> {
            return succeed ? std::optional<QString>(QStringLiteral("/tmp/card.png")) : std::nullopt;
        };
    };
    CursorMileageRow row(m, state);
    show(row, QSize(172, 22));
    EXPECT_EQ(row.distance()->text(), QStringLiteral("0 m"));
    ASSERT_TRUE(seen(row.saveButton()));
    EXPECT_FALSE(seen(row.shareButton())) << "no share menu in this build";

    click(*row.saveButton());
    ASSERT_TRUE(runUntil([&] { return row.isSaved(); }));
    EXPECT_EQ(row.saveButton()->toolTip(), QStringLiteral("Saved to Downloads"));
    // Only the fake clock counts for the check mark. The first save's 1.8 s would end at 1800 ms,
    // but the second save at 1000 ms moves the end to 2800 ms.
    clock.advance(1000);
    click(*row.saveButton()); // a second save keeps the check for its own 1.8 s
    ASSERT_TRUE(runUntil([&] { return !row.isSaving(); }));
    // At 2000 ms the first save's time is over, so a check still shown here must belong to the
    // second one. The next step goes to 2900 ms, past the end at 2800.
    clock.advance(1000);
    EXPECT_TRUE(row.isSaved());
    clock.advance(900);
    EXPECT_FALSE(row.isSaved());
    EXPECT_EQ(row.saveButton()->toolTip(), QStringLiteral("Save the card to Downloads"));

    succeed = false;
    click(*row.saveButton());
    // A failure leaves no check to wait for, so the test waits for the end of the saving itself
    // before it looks at the result.
    ASSERT_TRUE(runUntil([&] { return !row.isSaving(); }));
    EXPECT_EQ(saves, 3);
    EXPECT_FALSE(row.isSaved());
}

TEST_F(DayProgressCellTest, MileageCardIsWrittenOffTheClickAndOnlyOnceAtATime)
{
    // A card that takes a while to draw and write: the click must not wait for it.
    std::promise<void> release;
    // A shared future can be copied, so each writer handed out can hold its own copy. A plain
    // future can only be moved and would not fit into a lambda that gets copied.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> waitedForRelease = false;
    int saves = 0;
    DashboardModels m = models();
    m.saveMileageCard = [&](double) -> DashboardModels::CardWrite {
        ++saves;
        return [released, &waitedForRelease]() -> std::optional<QString> {
            // This tells whether the click waited. The promise is kept only after the click has
            // returned, so a writer run inside the click would sit here for the full 5 s and
            // record false.
            waitedForRelease = released.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            return QStringLiteral("/tmp/card.png");
        };
    };
    CursorMileageRow row(m, state);
    show(row, QSize(172, 22));

    click(*row.saveButton());
    // The save is under way but not finished, because the writer is still held back by the
    // promise. No check may show yet.
    EXPECT_TRUE(row.isSaving());
    EXPECT_FALSE(row.isSaved());
    click(*row.saveButton()); // an impatient second click writes no second card
    // The second click was ignored altogether: not even the outer call was made again.
    EXPECT_EQ(saves, 1);
    release.set_value();
    ASSERT_TRUE(runUntil([&] { return row.isSaved(); }));
    // True means that the writer was released by the test after both clicks and did not run into
    // its time limit.
    EXPECT_TRUE(waitedForRelease) << "the click waited for the card to be written";
    EXPECT_FALSE(row.isSaving());
}

// --- Tasks, notes, reminders

class ListCellsTest : public dashtest::World
{
protected:
    // Each store writes to a file in a fresh folder, so a test starts with empty lists and leaves
    // nothing behind for the next one.
    TaskStore tasks {std::make_shared<DiskStoreFile>(
                         testenv::freshDir(QStringLiteral("tasks")) + QStringLiteral("/tasks.json"), TaskStore::kFile),
        quit, {clock}};
    NotesStore notes {
        std::make_shared<DiskStoreFile>(
            testenv::freshDir(QStringLiteral("notes")) + QStringLiteral("/notes.json"), NotesStore::kFile),
        quit, {clock}};
    FakeCalendarBackend backend;
    RemindersService reminders {backend, clock, {}};

    // All three tools are supplied at once, so each list cell can be built from the same set of
    // models.
    [[nodiscard]] DashboardModels lists()
    {
        DashboardModels m = models();
        m.tasks = &tasks;
        m.notes = &notes;
        m.reminders = &reminders;
        return m;
    }
    void loadReminders(CalendarAccess access, QList<CalendarReminder> list)
    {
        // Access and contents are set before the refresh, which does nothing without
        // authorisation. The loop then delivers the held-back answers until none are left.
        backend.setReminderAccess(access);
        backend.setReminders(std::move(list));
        reminders.refreshIfAuthorized();
        while (backend.flush() > 0)
            QApplication::processEvents();
    }
};

TEST_F(ListCellsTest, TasksShowTwoRowsTheOpenCountAndCheckOff)
{
    TasksCell cell(lists());
    show(cell);
    EXPECT_TRUE(seen(cell.empty()));
    EXPECT_EQ(cell.empty()->title(), QStringLiteral("No tasks"));
    EXPECT_FALSE(seen(cell.count()));

    for (const char *t : {"one", "two", "three"})
        tasks.add(QString::fromLatin1(t));
    show(cell);
    // The count covers every open task, while the rows below stop at two, so the third task shows
    // up only in the number.
    EXPECT_EQ(cell.count()->text(), QStringLiteral("3 open"));
    ASSERT_EQ(cell.rows()->count(), 2);
    // The newest task is at the top of the list.
    EXPECT_EQ(cell.rows()->row(0)->accessibleName(), QStringLiteral("three"));
    EXPECT_EQ(cell.rows()->row(1)->accessibleName(), QStringLiteral("two"));
    auto *check = cell.rows()->row(0)->findChild<CheckCircle *>();
    ASSERT_TRUE(check);
    // The title is noted before the press, because the check takes the task out of the open list
    // and another one moves to the front.
    const QString checkedTitle = tasks.openItems().first().title;
    click(*check);
    // The rows are rebuilt through the event loop, so events have to run before the cell is looked
    // at again.
    QApplication::processEvents();
    EXPECT_EQ(tasks.openItems().size(), 2);
    EXPECT_NE(tasks.openItems().first().title, checkedTitle);
    EXPECT_EQ(cell.count()->text(), QStringLiteral("2 open"));
    ASSERT_EQ(cell.rows()->count(), 2);
    // With "three" done, "two" moves up and "one" takes the free second row, although it had not
    // been on screen before.
    EXPECT_EQ(cell.rows()->row(0)->accessibleName(), QStringLiteral("two"));
    EXPECT_EQ(cell.rows()->row(1)->accessibleName(), QStringLiteral("one"));
}

// In the narrowest panel the rows' glyphs give way, both rows alike, so each task's date shows
// whole; a wider cell keeps them. A title may be cut, a date never.
TEST_F(ListCellsTest, GlyphsGiveWayTogetherSoTheDatesShowWhole)
{
    // A two-digit day and hour, the widest date there is.
    clock.setWallTime(QDateTime(QDate(2026, 12, 28), QTime(22, 58)));
    // A title too long for the row beside a very short one: if each row decided for itself, only
    // one of them might drop its glyph, and the texts would no longer line up.
    tasks.add(QStringLiteral("Ship the release notes to everybody"));
    tasks.add(QStringLiteral("Reply"));
    TasksCell cell(lists());
    for (const int width : {138, 161, 185, 240}) {
        SCOPED_TRACE(testing::Message() << "cell " << width << " px");
        show(cell, QSize(width, 128));
        ASSERT_EQ(cell.rows()->count(), 2);
        QList<bool> glyphs;
        for (int i = 0; i < 2; ++i) {
            QWidget *row = cell.rows()->row(i);
            auto *glyph = row->findChild<Glyph *>();
            auto *text = row->findChild<TitleSubtitle *>();
            ASSERT_TRUE(glyph && text);
            glyphs << seen(glyph);
            // The marks are cleared and the row painted again, so that what is read next comes
            // from this width and not from an earlier round.
            LayoutMarks::clearElided(text);
            (void)row->grab();
            EXPECT_FALSE(LayoutMarks::elidedParts(text).contains(TitleSubtitle::kSubtitlePart)) << "date cut";
        }
        EXPECT_EQ(glyphs[0], glyphs[1]) << "the rows stay aligned";
        // Only the widest cell is required to show the glyph. For the widths below it the test
        // leaves that open and asks only that both rows agree.
        if (width >= 240) {
            EXPECT_TRUE(glyphs[0]) << "room for the glyph";
        }
    }
}

TEST_F(ListCellsTest, NotesSkipBlanksAndOpenTheNotesTool)
{
    // Spaces, a tab and a line break only. The note exists in the store but has nothing to show as
    // a title.
    notes.newNote(QStringLiteral("  \n\t "));
    NotesCell cell(lists(), state);
    show(cell);
    EXPECT_TRUE(seen(cell.empty())) << "a note of only blanks is not listed";
    EXPECT_EQ(cell.empty()->title(), QStringLiteral("No notes yet"));

    // A blank note already exists: "New note" reuses it.
    const qsizetype before = notes.notes().size();
    click(*cell.newButton());
    EXPECT_EQ(notes.notes().size(), before);
    // The tab changes only once the event loop runs, after the press has been handled.
    QApplication::processEvents();
    EXPECT_EQ(state.tab(), Tab::notes);

    state.setTab(Tab::dashboard);
    const Note note = notes.newNote(QStringLiteral("Groceries\nmilk"));
    clock.advanceSeconds(60);
    // Moves the selection away from Groceries. Without this the note would already be selected,
    // and the check after the press on its row would prove nothing.
    notes.newNote(QString()); // selects the blank one again
    show(cell);
    ASSERT_EQ(cell.rows()->count(), 1);
    // The first line of the text serves as the title; "milk" on the second line is not part of it.
    EXPECT_EQ(cell.rows()->row(0)->accessibleName(), QStringLiteral("Groceries"));
    click(*cell.rows()->row(0));
    EXPECT_EQ(notes.selectedId(), note.id);
    QApplication::processEvents();
    EXPECT_EQ(state.tab(), Tab::notes);
}

TEST_F(ListCellsTest, RemindersAccessStates)
{
    struct Case
    {
        CalendarAccess access;
        bool title, chip, off, caughtUp;
    };
    // The title goes away only when access is full and there is nothing to do. Write-only access
    // counts as off, because the reminders can't be read with it.
    const Case cases[] = {
        {CalendarAccess::notDetermined, true, true, false, false},
        {CalendarAccess::denied, true, false, true, false},
        {CalendarAccess::restricted, true, false, true, false},
        {CalendarAccess::writeOnly, true, false, true, false},
        {CalendarAccess::fullAccess, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.access));
        loadReminders(c.access, {});
        RemindersCell cell(lists());
        show(cell);
        EXPECT_EQ(seen(cell.title()), c.title);
        EXPECT_EQ(seen(cell.allowButton()), c.chip);
        EXPECT_EQ(seen(cell.off()), c.off);
        EXPECT_EQ(seen(cell.caughtUp()), c.caughtUp);
        // The two texts are the same in every state, so they are checked in each round even when
        // the message is hidden.
        EXPECT_EQ(cell.off()->title(), QStringLiteral("Reminders off"));
        EXPECT_EQ(cell.off()->subtitle(), QStringLiteral("Choose a folder in Velmora"));
    }
}

TEST_F(ListCellsTest, RemindersCompleteAndTheNextMovesUp)
{
    // The id doubles as the title. With no due date set, the order of the list is that in which
    // the reminders are given.
    const auto reminder = [](const QString &id) {
        CalendarReminder r;
        r.identifier = id;
        r.title = id;
        return r;
    };
    loadReminders(CalendarAccess::fullAccess, {reminder("a"), reminder("b"), reminder("c")});
    RemindersCell cell(lists());
    show(cell);
    ASSERT_EQ(cell.rows()->count(), 2);
    click(*cell.rows()->row(0)->findChild<CheckCircle *>());
    // Completing a reminder goes through the backend, whose answer is again held back. The list
    // changes only after it has been flushed.
    while (backend.flush() > 0)
        QApplication::processEvents();
    ASSERT_EQ(reminders.reminders().size(), 2);
    EXPECT_EQ(reminders.reminders().first().identifier, QStringLiteral("b"));
    ASSERT_EQ(cell.rows()->count(), 2);
    // "c" did not fit into the two rows before; it fills the place that "b" leaves when it moves
    // up.
    EXPECT_EQ(cell.rows()->row(0)->accessibleName(), QStringLiteral("b"));
    EXPECT_EQ(cell.rows()->row(1)->accessibleName(), QStringLiteral("c"));
}

TEST(RemindersDueTest, DueTexts)
{
    // Fixed because month names, their order and AM/PM depend on the locale. This test has no
    // fixture to set it, and it resets the locale itself at the end.
    LocaleDates::setLocaleForTesting(QStringLiteral("en_US"));
    const QDateTime now(QDate(2026, 12, 8), QTime(12, 0));
    const auto due = [](std::optional<QDateTime> when, bool hasTime) {
        CalendarReminder r;
        r.due = std::move(when);
        r.dueHasTime = hasTime;
        return r;
    };
    EXPECT_EQ(
        RemindersCell::due(due(QDateTime(now.date(), QTime(17, 0)), true), now), QStringLiteral("Today 5:00\u202fPM"));
    // The next day is written as a date and not as a word; date and time are joined by a comma,
    // while "Today" is followed directly by the time.
    EXPECT_EQ(RemindersCell::due(due(QDateTime(now.date().addDays(1), QTime(9, 30)), true), now),
        QStringLiteral("Dec 9, 9:30\u202fAM"));
    // The midnight in a reminder without a time is only a filler, so it must not appear in the
    // text.
    EXPECT_EQ(RemindersCell::due(due(QDateTime(now.date(), QTime(0, 0)), false), now), QStringLiteral("Today"));
    EXPECT_EQ(
        RemindersCell::due(due(QDateTime(now.date().addDays(3), QTime(0, 0)), false), now), QStringLiteral("Dec 11"));
    EXPECT_EQ(RemindersCell::due(due(std::nullopt, false), now), std::nullopt);
    // A due date that is present but invalid is treated like none at all, even when the reminder
    // claims to have a time.
    EXPECT_EQ(RemindersCell::due(due(QDateTime(), true), now), std::nullopt);
    LocaleDates::setLocaleForTesting(QString());
}

// --- Music

class MusicCellTest : public dashtest::World
{
protected:
    // Brings the controller together with a fake bus, so a test can add players and read the
    // commands that reach them.
    mediatest::ControllerRig rig;
    [[nodiscard]] DashboardModels withMedia()
    {
        DashboardModels m = models();
        m.media = &rig.controller;
        return m;
    }
};

TEST_F(MusicCellTest, NothingPlayingThenATrackWithTransport)
{
    rig.controller.start();
    rig.settle();
    MusicCell cell(withMedia());
    cell.setObjectName(QStringLiteral("music-cell"));
    show(cell);
    EXPECT_TRUE(seen(cell.empty()));
    EXPECT_EQ(cell.empty()->subtitle(), QStringLiteral("Play something in any media player"));

    // The new player becomes visible in three steps: it is put on the bus, the controller is told
    // to look again, and settling lets the answers arrive before the cell is read.
    rig.bus.addPlayer(mediatest::kMpv, mediatest::snapshot(QStringLiteral("Blue")));
    rig.controller.refresh();
    rig.settle();
    show(cell);
    ASSERT_TRUE(seen(cell.playing()));
    EXPECT_EQ(cell.trackTitle()->text(), QStringLiteral("Blue"));
    EXPECT_EQ(cell.artist()->text(), QStringLiteral("Artist of Blue"));
    EXPECT_EQ(cell.playButton()->systemName(), QStringLiteral("pause.fill"));
    EXPECT_EQ(cell.playButton()->toolTip(), QStringLiteral("Pause"));
    // Without a cover the placeholder square shows the surface, not the panel's ground.
    const QImage image = cell.grab().toImage();
    // A point near the left edge of the artwork square, away from its middle.
    const QPoint corner = cell.artwork()->mapTo(&cell, QPoint(4, 22));
    EXPECT_GT(image.pixelColor(corner).lightness(), 20);

    // Emptied so that the number below counts only what the two presses send.
    rig.bus.clearCommands();
    click(*cell.nextButton());
    click(*cell.playButton());
    // The commands travel over the bus, so they are counted only after it has settled.
    rig.settle();
    EXPECT_EQ(rig.bus.commands().size(), 2) << "one command per tap";
}

// --- AI usage

class AIUsageCellTest : public dashtest::World
{
protected:
    // The demo's usage, a 5-hour window open.
    [[nodiscard]] DashboardModels withDemoUsage()
    {
        // Started here and not in the constructor, because the last test of this group builds its
        // own models and does not need this one.
        demoUsage.start();
        DashboardModels m = models();
        m.ai = &demoUsage;
        return m;
    }

    FakeProcessTable processes;
    // Built last, since it takes the process table above it, and given a fresh folder to keep it
    // apart from real usage files.
    DemoAIUsageModel demoUsage {
        {clock, center, settings, processes, FileSource::system(), testenv::freshDir(QStringLiteral("ai")), {}}};
};

// The figures draw smaller first, the tokens down to 70 % of their size, before "today" goes; it
// goes whole, and only where even that leaves it no room. Nothing in the row is ever cut.
TEST_F(AIUsageCellTest, TodayStaysWhileTheFiguresCanDrawSmaller)
{
    AIUsageCell cell(withDemoUsage());
    bool sawFullSize = false;
    bool sawBesideSmallerFigures = false;
    bool sawItGo = false;
    // The sweep goes in steps of 2 from too narrow to more than wide enough. The places where the
    // row changes depend on the font's measurements, so they are worked out in each round and not
    // written down.
    for (int width = 100; width <= 260; width += 2) {
        SCOPED_TRACE(testing::Message() << "cell " << width << " px");
        show(cell, QSize(width, 128));
        TextLine *tokens = cell.tokens();
        TextLine *cost = cell.cost();
        TextLine *today = cell.todayLine();
        // The text as drawn equals the whole text at every width: a figure may get smaller but
        // never loses a digit.
        EXPECT_EQ(tokens->shownLines(), QStringList {tokens->text()});
        EXPECT_EQ(cost->shownLines(), QStringList {cost->text()});
        const int tokensFull = tokens->sizeHint().width();
        const int costFull = cost->sizeHint().width();
        // The word comes with a gap of 6 on each side. When it is left out, the figures gain all
        // of this at once.
        const int wordAndGaps = 6 + today->sizeHint().width() + 6;
        if (tokensFull + wordAndGaps + costFull <= width) {
            sawFullSize = true;
            EXPECT_TRUE(seen(today));
            EXPECT_GE(tokens->width(), tokensFull) << "drawn at its full size";
            EXPECT_GE(cost->width(), costFull);
        }
        // The cost keeps 0.75 of its size at least, the tokens 0.7 before the word goes.
        const int smaller = int(tokensFull * 0.7) + wordAndGaps + int(std::ceil(costFull * 0.75));
        // The word is visible exactly when the smallest figures still fit beside it. With tokens
        // of 60, a cost of 40 and a word of 30, full size needs 60 + 42 + 40 = 142, while 42 + 42
        // + 30 = 114 is the least; between the two the figures shrink and the word stays.
        EXPECT_EQ(seen(today), smaller <= width);
        if (seen(today)) {
            EXPECT_EQ(today->shownLines(), QStringList {QStringLiteral("today")});
            EXPECT_GE(today->width(), today->sizeHint().width()) << "the word is never squeezed";
            // The added 1 allows for rounding in the layout; below that the tokens would have
            // shrunk further while the word was still there.
            EXPECT_GE(tokens->width() + 1, int(tokensFull * 0.7));
            sawBesideSmallerFigures = sawBesideSmallerFigures || tokens->width() < tokensFull;
        } else {
            sawItGo = true;
        }
    }
    // These flags make sure that the sweep really met all three stages. Without them the checks
    // inside the conditions could be skipped at every width and the test would still pass.
    EXPECT_TRUE(sawFullSize);
    EXPECT_TRUE(sawBesideSmallerFigures) << "the figures shrink while the word stays";
    EXPECT_TRUE(sawItGo);
}

// The window's line stays on its one line and keeps its share of the window, the cell's key
// figure: in a narrow cell when the window resets gives way whole.
TEST_F(AIUsageCellTest, TheWindowLineKeepsItsShareWhenTheResetGoes)
{
    AIUsageCell cell(withDemoUsage());
    const QString full = cell.windowLine()->text();
    ASSERT_TRUE(full.contains(QStringLiteral("% of window \u00b7 resets "))) << full.toStdString();
    // The part before the separating dot, such as "42% of window" out of "42% of window · resets
    // …". It is cut from the cell's own text, so the test does not depend on the demo's figure.
    const QString share = full.left(full.indexOf(QStringLiteral(" \u00b7 ")));
    bool sawWhole = false;
    bool sawShareAlone = false;
    for (int width = 100; width <= 260; width += 4) {
        SCOPED_TRACE(testing::Message() << "cell " << width << " px");
        show(cell, QSize(width, 128));
        TextLine *line = cell.windowLine();
        const QStringList lines = line->shownLines();
        ASSERT_EQ(lines.size(), 1);
        // A line that wrapped would be taller than its hint, even if it reported a single shown
        // line.
        EXPECT_EQ(line->height(), line->sizeHint().height()) << "one line high";
        const QString &shown = lines.first();
        // Only two forms are allowed, the whole text or the share alone. A text cut in the middle
        // with an ellipsis matches neither.
        EXPECT_TRUE(shown == full || shown == share) << shown.toStdString();
        sawWhole = sawWhole || shown == full;
        sawShareAlone = sawShareAlone || shown == share;
    }
    EXPECT_TRUE(sawWhole);
    EXPECT_TRUE(sawShareAlone);
}

TEST_F(AIUsageCellTest, NoWindowWithoutDataAndTheDemoWindow)
{
    const QString root = testenv::freshDir(QStringLiteral("ai"));
    for (const bool demo : {false, true}) {
        AIUsageModel::Dependencies deps {clock, center, settings, processes, FileSource::system(), root, {}};
        // Both kinds are held by a pointer to the base class, so the rest of the round is the same
        // for the real model and for the demo.
        const std::unique_ptr<AIUsageModel> made = demo
            ? std::unique_ptr<AIUsageModel>(std::make_unique<DemoAIUsageModel>(deps))
            : std::make_unique<AIUsageModel>(deps);
        AIUsageModel &model = *made;
        // Only the demo is started. The plain model has read nothing, and the cell must cope with
        // that by showing zeros and no bar.
        if (demo)
            model.start();
        DashboardModels m = models();
        m.ai = &model;
        AIUsageCell cell(m);
        show(cell);
        if (!demo) {
            EXPECT_EQ(cell.tokens()->text(), QStringLiteral("0"));
            EXPECT_EQ(cell.cost()->text(), QStringLiteral("$0"));
            EXPECT_FALSE(seen(cell.bar()));
            EXPECT_EQ(cell.windowLine()->text(), QStringLiteral("No active 5-hour window"));
        } else {
            // Checked on the model first: without an open window the cell would rightly hide its
            // bar, and the failure would point to the wrong place.
            ASSERT_TRUE(model.block());
            EXPECT_TRUE(seen(cell.bar()));
            EXPECT_TRUE(cell.windowLine()->text().contains(QStringLiteral("% of window \u00b7 resets ")));
        }
    }
}

// --- Shelf

class ShelfCellTest : public dashtest::World
{
protected:
    // Kept in a fresh folder for each test, so the shelf begins empty.
    ShelfStore shelf {
        std::make_shared<DiskStoreFile>(
            testenv::freshDir(QStringLiteral("shelf")) + QStringLiteral("/shelf.json"), ShelfStore::kFile),
        quit, {clock, center}};
};

// The newest four at every width, the count still counting every file. They need 208 points;
// in a narrower content area their gaps close up, and where even touching they are wider, they
// run on into the cell's trailing padding and its edge clips the last, which never draws over
// the hairline beside the cell.
TEST_F(ShelfCellTest, TheNewestFourAtEveryWidthClippedAtTheCellsEdge)
{
    const QString folder = testenv::freshDir(QStringLiteral("fit"));
    QList<QUrl> urls;
    for (int i = 1; i <= 6; ++i) {
        const QString path = folder + QStringLiteral("/quarterly report draft %1.txt").arg(i);
        testenv::writeFile(path, "x");
        urls << QUrl::fromLocalFile(path);
    }
    shelf.add(urls);
    DashboardModels m = models();
    m.shelf = &shelf;
    // Eight tiles, with the shelf second, so that it lies in the upper row between two neighbours
    // and has a hairline on its trailing side.
    settings.setDashboardTiles({DashTile::today, DashTile::shelf, DashTile::launcher, DashTile::pomodoro,
        DashTile::dayProgress, DashTile::tasks, DashTile::notes, DashTile::reminders});
    DashboardView view(m, state);
    constexpr int kTile = ShelfFileTile::kWidth;
    bool sawClipped = false;
    // Cells of the narrowest open panel (166), one whose tiles just touch (212), and wider.
    for (const int cellWidth : {166, 189, 201, 212, 230, 236, 260}) {
        SCOPED_TRACE(testing::Message() << "cell " << cellWidth << " px");
        // Four cells in a row with three hairlines of one point between them, so that each cell
        // gets exactly the width under test.
        const QImage image = dashtest::show(view, QSize(4 * cellWidth + 3, 301));
        auto *cell = qobject_cast<ShelfCell *>(view.cell(DashTile::shelf));
        ASSERT_TRUE(cell);
        QWidget *frame = cell->parentWidget();
        EXPECT_EQ(cell->count()->text(), QStringLiteral("6"));
        const QList<ShelfFileTile *> tiles = cell->tiles();
        ASSERT_EQ(tiles.size(), 4);
        const int content = cellWidth - 28; // the frame's padding on both sides
        ASSERT_EQ(cell->contentWidth(), content);
        QList<int> lefts;
        for (ShelfFileTile *tile : tiles) {
            EXPECT_TRUE(seen(tile));
            lefts << tile->mapTo(frame, QPoint()).x();
        }
        // The first gap is the reference for the others, which may differ from it by a point when
        // the space does not divide evenly.
        const int gap = lefts[1] - lefts[0] - kTile;
        for (int i = 1; i < 4; ++i)
            EXPECT_NEAR(lefts[i] - lefts[i - 1] - kTile, gap, 1) << "even gaps";
        EXPECT_EQ(lefts[0], 14) << "from the content's leading edge";
        // Names centred under their icons never run into each other.
        const QFontMetricsF nameMetrics(NotchTheme::font(9));
        for (int i = 1; i < 4; ++i) {
            // A centred name reaches half of its extra width past the tile on each side. This is
            // where the left name ends; the next line gives where the right one begins.
            const double before = lefts[i - 1] + (kTile + nameMetrics.horizontalAdvance(tiles[i - 1]->shownName())) / 2;
            const double after = lefts[i] + (kTile - nameMetrics.horizontalAdvance(tiles[i]->shownName())) / 2;
            EXPECT_GE(after - before, ShelfCell::kNameGap - 0.5) << "names of tiles " << i - 1 << " and " << i;
        }
        EXPECT_GE(gap, 0) << "never over each other";
        if (content >= 4 * kTile + 3 * ShelfCell::kTileSpacing)
            EXPECT_EQ(gap, ShelfCell::kTileSpacing);
        else
            EXPECT_LT(gap, ShelfCell::kTileSpacing);
        const int end = lefts[3] + kTile;
        // From here on the four tiles fit even without gaps, so they must stay clear of the
        // padding and the clipping checks below do not apply.
        if (content >= 4 * kTile) {
            EXPECT_LE(end, 14 + content) << "inside the content area";
            continue;
        }
        EXPECT_EQ(gap, 0);
        ASSERT_LT(lefts[3], frame->width()) << "the last starts inside the cell";
        // The last tile's icon drawn in the padding, up to the cell's edge where it runs past it
        // and not beyond: the hairline beside the cell is as it is where nothing is near.
        const QPoint origin = frame->mapTo(&view, QPoint());
        const int iconRow = origin.y() + tiles[3]->mapTo(frame, QPoint()).y() + ShelfFileTile::kIconSide / 2;
        // A point near the cell's bottom trailing corner, where nothing is drawn, gives the
        // background colour to compare with.
        const QColor ground = image.pixelColor(origin.x() + frame->width() - 2, origin.y() + frame->height() - 4);
        bool drawnInPadding = false;
        // Looks along the middle of the icon through the padding up to the cell's edge. One pixel
        // that differs from the background shows that the tile goes on there and is not cut off at
        // the content area.
        for (int x = origin.x() + 14 + content; x < origin.x() + frame->width(); ++x)
            drawnInPadding = drawnInPadding || image.pixelColor(x, iconRow) != ground;
        EXPECT_TRUE(drawnInPadding);
        const int hairline = origin.x() + frame->width();
        // The first column after the cell is the hairline. Beside the icon it must have the same
        // colour as further down, so the tile has not painted over it.
        EXPECT_EQ(image.pixelColor(hairline, iconRow), image.pixelColor(hairline, origin.y() + frame->height() - 4));
        sawClipped = sawClipped || end > frame->width();
    }
    EXPECT_TRUE(sawClipped) << "the narrowest panel's cell clips the last tile";
}

TEST_F(ShelfCellTest, NewestFourOfSixAndAGoneFileDeliversNothing)
{
    DashboardModels m = models();
    m.shelf = &shelf;
    ShelfCell cell(m);
    show(cell);
    EXPECT_TRUE(seen(cell.empty()));
    EXPECT_FALSE(seen(cell.count()));

    const QString folder = testenv::freshDir(QStringLiteral("files"));
    QList<QUrl> urls;
    for (int i = 1; i <= 6; ++i) {
        const QString path = folder + QStringLiteral("/file-%1.txt").arg(i);
        testenv::writeFile(path, "x");
        urls << QUrl::fromLocalFile(path);
    }
    const QString longName = folder + QStringLiteral("/a quarterly report with a very long name.pdf");
    testenv::writeFile(longName, "x");
    shelf.add(urls);
    // Added by a separate call after the other six, which makes it the newest and puts it at index
    // 0.
    shelf.add({QUrl::fromLocalFile(longName)});
    show(cell);
    EXPECT_EQ(cell.count()->text(), QStringLiteral("7"));
    const auto tiles = cell.tiles();
    ASSERT_EQ(tiles.size(), 4);
    const QString shown = tiles[0]->shownName();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".pdf"))) << "the middle is cut, the extension stays";

    // Names that share their start show their different ends, and each fits under its icon.
    shelf.clear();
    QList<QUrl> shots;
    // The three names differ only in the time near their end. Cutting off the end would make them
    // all look the same, and so would keeping nothing but the extension.
    for (const char *time : {"10.41.22", "10.52.07", "11.03.45"}) {
        const QString path
            = folder + QStringLiteral("/Velmora screenshot 2026-12-13 at %1.png").arg(QLatin1String(time));
        testenv::writeFile(path, "x");
        shots << QUrl::fromLocalFile(path);
    }
    shelf.add(shots);
    show(cell);
    QStringList shownNames;
    for (ShelfFileTile *tile : cell.tiles()) {
        const QString name = tile->shownName();
        EXPECT_TRUE(name.endsWith(QStringLiteral(".png"))) << qPrintable(name);
        EXPECT_LE(QFontMetricsF(NotchTheme::font(9)).horizontalAdvance(name), ShelfFileTile::kWidth)
            << qPrintable(name);
        EXPECT_FALSE(shownNames.contains(name)) << qPrintable(name) << " shown for two files";
        shownNames << name;
    }
    EXPECT_EQ(shownNames.size(), 3);
    // Clearing and adding again brings back the earlier set, with the long name newest, so index 1
    // below is one of the short files.
    shelf.clear();
    shelf.add(urls);
    shelf.add({QUrl::fromLocalFile(longName)});
    show(cell);
    const auto tilesAgain = cell.tiles();
    ASSERT_EQ(tilesAgain.size(), 4);

    // The caller owns the drag data, hence the unique_ptr here and for the second one below.
    std::unique_ptr<QMimeData> data(tilesAgain[1]->dragData());
    ASSERT_EQ(data->urls().size(), 1);
    // The file goes from the disk behind the shelf's back. The shelf still lists it, which is the
    // state under test.
    QFile::remove(data->urls().first().toLocalFile());
    emit shelf.itemsChanged(); // the next redraw
    show(cell);
    // Fetched again after the redraw instead of using the earlier list, whose tiles may have been
    // replaced.
    const auto again = cell.tiles();
    ASSERT_EQ(again.size(), 4);
    EXPECT_FALSE(again[1]->isAvailable());
    std::unique_ptr<QMimeData> gone(again[1]->dragData());
    // The tile keeps its place among the four and still hands out a data object, but one without a
    // URL, so dropping it delivers nothing.
    EXPECT_TRUE(gone->urls().isEmpty());
}

} // namespace
