/*
 * Exercises the reminders page against a fake calendar backend, a settable clock and a recording
 * desktop opener. Test data enters at the backend, reaches the service through a refresh, and
 * comes out as rows, counters and prompts in the view and as the header subtitle in the shared
 * NotchState. Backend work is queued, so a test flushes it before reading the result. The last
 * test runs the same chain on the sample data and checks how many rows come out.
 */
#include "today/ui/reminders_view.h"

#include "calendar_test_support.h"
#include "components/buttons.h"
#include "core/locale_dates.h"
#include "core/notch_state.h"
#include "page_shots.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "support/test_env.h"
#include "today/reminders_service.h"
#include "today/today_demo.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TodayKit;

struct RemindersPageTest : ::testing::Test
{
    // Declaration order matters: the service is built from the world's backend and clock, and the
    // view is built from everything above it. Destruction runs in reverse, so the view goes before
    // the objects it was given.
    CalendarWorld w;
    RemindersService service {w.backend, w.clock, {}};
    NotchState state;
    FakeDesktopOpener desktop;
    CalendarFolderAccess folderAccess;
    std::unique_ptr<RemindersView> view;

    // The expected strings hold English dates such as "Mar 1, 2026", so the locale is fixed before
    // a page is built. The destructor sets it again so that the choice does not outlive the test.
    RemindersPageTest() { LocaleDates::setLocaleForTesting(QStringLiteral("en_US")); }
    ~RemindersPageTest() override { LocaleDates::setLocaleForTesting(QString()); }

    // The id doubles as the title, while the identifier gets a "list/" prefix. For "a", row()
    // searches for "a" but the backend reports "list/a".
    CalendarReminder reminder(const QString &id, std::optional<QDateTime> due)
    {
        return CalendarReminder {QStringLiteral("list/") + id, id, due, due.has_value(), false};
    }
    // Refreshing only asks for the list; the flush delivers it. This works before show() to seed a
    // page and after it to update a live one.
    void publish(QList<CalendarReminder> list)
    {
        w.backend.setReminders(std::move(list));
        service.refreshIfAuthorized();
        w.backend.flush();
    }
    void show()
    {
        view = std::make_unique<RemindersView>(service, state, w.clock, desktop, folderAccess);
        view->resize(860, 260);
        // Parks the pointer far from the page so that no row is drawn as hovered.
        QCursor::setPos(5000, 5000);
        view->show();
        QApplication::processEvents();
    }
    // Finds the first row with this title, or null if there is none, so titles within one test
    // must differ.
    ReminderRow *row(const QString &title)
    {
        for (ReminderRow *r : view->rows())
            if (r->reminder().title == title)
                return r;
        return nullptr;
    }
};

TEST_F(RemindersPageTest, AccessPrompts)
{
    w.backend.setReminderAccess(CalendarAccess::notDetermined);
    service.refreshIfAuthorized();
    // Has to be set before show(), because the view receives it in its constructor. The second
    // callback stays empty since this test never presses the button.
    folderAccess = {[] { return QStringLiteral("/srv/cal"); }, {}};
    show();
    // An assertion rather than an expectation, because the next lines dereference the prompt.
    ASSERT_NE(view->prompt(), nullptr);
    EXPECT_EQ(view->prompt()->text(), QStringLiteral("Tick off your task lists from the notch."));
    EXPECT_EQ(view->prompt()->button()->label().text, QStringLiteral("Allow Reminders access"));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Task lists"));
    savePageShot(view.get(), QStringLiteral("reminders-ask"));
    // The page stays open through the loop, so each pass also checks that a live view follows a
    // change of access. All three states lead to the same prompt, with the folder's path as its
    // detail.
    for (const CalendarAccess access :
        {CalendarAccess::denied, CalendarAccess::restricted, CalendarAccess::writeOnly}) {
        w.backend.setReminderAccess(access);
        service.refreshIfAuthorized();
        ASSERT_NE(view->prompt(), nullptr);
        EXPECT_EQ(view->prompt()->text(), QStringLiteral("Velmora can't read the calendar folder."));
        EXPECT_EQ(view->prompt()->button()->label().text, QStringLiteral("Choose Calendar Folder…"));
        EXPECT_EQ(view->prompt()->detail(), QStringLiteral("/srv/cal"));
    }
}

TEST_F(RemindersPageTest, NothingToDo)
{
    publish({});
    show();
    EXPECT_EQ(view->prompt(), nullptr);
    EXPECT_EQ(view->emptyState()->text(), QStringLiteral("No reminders"));
    EXPECT_EQ(view->emptyState()->subtitle(), QStringLiteral("All caught up for today!"));
    EXPECT_EQ(view->statValues(), (QList<int> {0, 0, 0}));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("All caught up for today!"));
}

TEST_F(RemindersPageTest, BucketsDueLinesAndSubtitle)
{
    const QDateTime now = w.clock.now(); // Monday 2 March 2026, 10:00
    // One reminder for each way a due date can fall relative to now: a week back, the start of
    // yesterday, an hour ago, a day ahead, and none at all.
    publish({
        reminder("last week", now.addDays(-7)),
        reminder("yesterday", QDateTime(QDate(2026, 3, 1), QTime(0, 0))),
        reminder("earlier today", now.addSecs(-3600)),
        reminder("tomorrow", now.addDays(1)),
        reminder("undated", std::nullopt),
    });
    show();
    // The counters read overdue, today, and the rest. "last week" and "yesterday" make 2, "earlier
    // today" makes 1, and "tomorrow" with "undated" makes 2.
    EXPECT_EQ(view->statValues(), (QList<int> {2, 1, 2}));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("5 to do · 2 overdue"));
    EXPECT_EQ(row("yesterday")->dueLine()->text(), QStringLiteral("Overdue · Mar 1, 2026"));
    EXPECT_TRUE(ReminderRow::isOverdue(row("yesterday")->reminder(), now));
    // Lateness goes by the day, not the hour: due at 09:00 with the clock at 10:00 still reads
    // "Today" and is not overdue.
    EXPECT_EQ(row("earlier today")->dueLine()->text(), QStringLiteral("Today"));
    EXPECT_FALSE(ReminderRow::isOverdue(row("earlier today")->reminder(), now));
    EXPECT_EQ(row("tomorrow")->dueLine()->text(), QStringLiteral("Mar 3, 2026"));
    EXPECT_TRUE(row("undated")->dueLine()->isHidden());
    savePageShot(view.get(), QStringLiteral("reminders"));

    // With nothing overdue the subtitle drops its second part instead of showing a zero.
    publish({reminder("tomorrow", now.addDays(1)), reminder("undated", std::nullopt)});
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("2 to do"));
}

TEST_F(RemindersPageTest, TickingCompletesOnlyOnceSaved)
{
    publish({reminder("a", std::nullopt), reminder("b", std::nullopt)});
    show();
    row("a")->tickButton()->trigger();
    // The tick's save is queued in the backend, so the row and counters are read only after this
    // flush.
    w.backend.flush();
    EXPECT_EQ(w.backend.completed(), (QStringList {"list/a"}));
    EXPECT_EQ(view->rows().size(), 1);
    EXPECT_EQ(view->statValues(), (QList<int> {0, 0, 1}));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 to do"));

    // A save that fails leaves the row and says so.
    w.backend.setSaveError(QStringLiteral("read-only list"));
    row("b")->tickButton()->trigger();
    w.backend.flush();
    EXPECT_EQ(view->rows().size(), 1);
    EXPECT_FALSE(view->errorText().isEmpty());
    // Hiding the page also clears the error held by the service, so an old failure does not greet
    // the next opening.
    view->hide();
    EXPECT_TRUE(service.lastError().isEmpty());
}

TEST_F(RemindersPageTest, QuickAddAndOpenTheApplication)
{
    publish({});
    show();
    QLineEdit *edit = view->addField()->lineEdit();
    edit->setText(QStringLiteral("  Call the plumber "));
    QTest::keyClick(edit, Qt::Key_Return);
    w.backend.flush();
    // The surrounding blanks are trimmed before the task reaches the backend, and the field is
    // emptied afterwards.
    EXPECT_EQ(w.backend.added(), (QStringList {"Call the plumber"}));
    EXPECT_TRUE(edit->text().isEmpty());
    // Only a task application the desktop has an entry for is launched, through its entry; the
    // machine's own entries stay out of it.
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    // Points the system-wide data directories at a fresh folder, leaving the user's data home as
    // the place where an entry can turn up.
    qputenv("XDG_DATA_DIRS", testenv::freshDir(QStringLiteral("data-dirs")).toUtf8());
    view->openButton()->trigger();
    EXPECT_TRUE(desktop.calls().isEmpty()) << "no task application installed";
    const QString entry
        = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/org.gnome.Endeavour.desktop");
    testenv::writeFile(entry, "[Desktop Entry]\nType=Application\nName=Endeavour\nExec=true\n");
    // The same view now finds the entry, though the file was written after the view was built, so
    // the lookup has to happen at the press.
    view->openButton()->trigger();
    EXPECT_EQ(desktop.lines(), QStringList {QStringLiteral("launchDesktopEntry ") + entry});
    // The environment and the data home are shared by the whole process, so both are put back for
    // the tests that follow.
    QFile::remove(entry);
    qputenv("XDG_DATA_DIRS", dataDirs);
}

TEST(RemindersPageDemo, SampleReminders)
{
    LocaleDates::setLocaleForTesting(QStringLiteral("en_US"));
    CalendarWorld w;
    w.backend.setReminders(TodayDemo::reminders(w.clock.now()));
    RemindersService service(w.backend, w.clock);
    service.refreshIfAuthorized();
    w.backend.flush();
    NotchState state;
    FakeDesktopOpener opener;
    RemindersView view(service, state, w.clock, opener, {});
    view.resize(860, 260);
    QCursor::setPos(5000, 5000);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.rows().size(), 3);
    savePageShot(&view, QStringLiteral("reminders-demo"));
    LocaleDates::setLocaleForTesting(QString());
}

} // namespace
