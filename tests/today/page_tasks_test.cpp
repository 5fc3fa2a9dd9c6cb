/*
 * Exercises the tasks page on a real TaskStore with a manual clock. Most tests keep the store in a
 * JSON file in a fresh folder; the demo test reads sample items from memory instead. Input arrives
 * through the add field, through a row's buttons or straight through the store, and results are
 * read from the view's rows, its counts and the header subtitle in NotchState. Nothing has to be
 * flushed between a change and its check.
 */
#include "platform/files/disk_store_file.h"
#include "platform/files/memory_store_file.h"
#include "platform/files/quit_saves.h"
#include "today/ui/tasks_view.h"

#include "components/buttons.h"
#include "core/notch_state.h"
#include "page_shots.h"
#include "platform/clock/manual_clock.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TodayKit;

const QDateTime kNow(QDate(2026, 3, 2), QTime(15, 0));

struct TasksPageTest : ::testing::Test
{
    ManualClock clock {kNow};
    // The store is built from the path, the clock and the quit saver, so all three have to be
    // declared before it.
    QString path = testenv::freshDir(QStringLiteral("tasks-page")) + QStringLiteral("/tasks.json");
    QuitSaves quit;
    TaskStore store {std::make_shared<DiskStoreFile>(path, TaskStore::kFile), quit, {clock}};
    NotchState state;
    std::unique_ptr<TasksView> view;

    void show()
    {
        view = std::make_unique<TasksView>(store, state, clock);
        view->resize(860, 260);
        QCursor::setPos(5000, 5000); // no hover in the pictures
        view->show();
        QApplication::processEvents();
    }
    // Replaces whatever the field holds and presses Return, so text left by an earlier call does
    // not mix with the new one.
    void submit(const QString &text)
    {
        QLineEdit *edit = view->addField()->lineEdit();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QStringList titles(const QList<TaskRow *> &rows)
    {
        QStringList out;
        for (TaskRow *row : rows)
            out << row->item().title;
        return out;
    }
};

TEST_F(TasksPageTest, EmptyList)
{
    show();
    EXPECT_FALSE(view->emptyState()->isHidden());
    EXPECT_EQ(view->emptyState()->text(), QStringLiteral("No tasks yet"));
    EXPECT_EQ(view->emptyState()->subtitle(), QStringLiteral("Type above to add one."));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("Nothing on the list"));
    EXPECT_EQ(view->openCountText(), QStringLiteral("0"));
    // An empty list counts as no progress, although no task is open either.
    EXPECT_EQ(view->progress(), 0.0);
    EXPECT_EQ(view->doneLineText(), QStringLiteral("0 of 0 done"));
    EXPECT_FALSE(view->doneSectionVisible());
    savePageShot(view.get(), QStringLiteral("tasks-empty"));
}

TEST_F(TasksPageTest, QuickAddTrimsAndKeepsBlankInput)
{
    show();
    submit(QStringLiteral("  first  "));
    submit(QStringLiteral("second"));
    // A new task goes to the top, so the second one comes first.
    EXPECT_EQ(titles(view->openRows()), (QStringList {"second", "first"}));
    // Blank input adds nothing and, unlike an accepted title, stays in the field.
    submit(QStringLiteral("   "));
    EXPECT_EQ(store.items().size(), 2);
    EXPECT_EQ(view->addField()->lineEdit()->text(), QStringLiteral("   "));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("2 open · 0 done today"));
}

TEST_F(TasksPageTest, CountsDoneTodayApartFromAllDone)
{
    // Turns the clock back a day so that the first task is both added and ticked yesterday. New
    // tasks go to the front, so first() is the one just added in both cases.
    clock.setWallTime(kNow.addDays(-1));
    store.add(QStringLiteral("yesterday's"));
    store.toggle(store.items().first());
    clock.setWallTime(kNow);
    store.add(QStringLiteral("today's"));
    store.toggle(store.items().first());
    show();
    EXPECT_EQ(view->emptyState()->text(), QStringLiteral("All done"));
    EXPECT_EQ(view->emptyState()->subtitle(), QStringLiteral("Nothing left for today."));
    // The subtitle counts one task, ticked today, while the done line below counts both whatever
    // their day.
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("0 open · 1 done today"));
    EXPECT_EQ(view->progress(), 1.0);
    EXPECT_EQ(view->doneLineText(), QStringLiteral("2 of 2 done"));
    EXPECT_TRUE(view->doneSectionVisible());
}

TEST_F(TasksPageTest, DoneSectionShowsSixAndClearsAll)
{
    // After this loop index 0 holds "task 10" and index 9 holds "task 1". The next loop ticks
    // indexes 2 to 9, which are "task 8" down to "task 1"; ticking must not reorder the stored
    // list, or at(i) would hit other tasks.
    for (int i = 1; i <= 10; ++i)
        store.add(QStringLiteral("task %1").arg(i));
    // Tick the older eight, leaving "task 10" and "task 9" open.
    for (int i = 2; i < 10; ++i)
        store.toggle(store.items().at(i));
    show();
    // Eight tasks are done but six rows are shown; "task 2" and "task 1" are left out here and
    // still counted in the done line.
    EXPECT_EQ(titles(view->doneRows()), (QStringList {"task 8", "task 7", "task 6", "task 5", "task 4", "task 3"}));
    EXPECT_EQ(view->doneLineText(), QStringLiteral("8 of 10 done"));
    savePageShot(view.get(), QStringLiteral("tasks"));

    // Unchecking a done task returns it to its stored place, not to the top.
    view->doneRows().at(1)->checkButton()->trigger(); // task 7
    EXPECT_EQ(titles(view->openRows()), (QStringList {"task 10", "task 9", "task 7"}));

    // Clearing also removes done tasks that have no row. Seven were done after "task 7" was
    // unchecked, so 10 - 7 leaves 3.
    view->clearButton()->trigger();
    EXPECT_EQ(store.items().size(), 3);
    EXPECT_FALSE(view->doneSectionVisible());
    EXPECT_EQ(view->doneLineText(), QStringLiteral("0 of 3 done"));
}

TEST_F(TasksPageTest, TrashShowsUnderThePointerAndDeletes)
{
    store.add(QStringLiteral("keep"));
    store.add(QStringLiteral("drop"));
    show();
    // The newest task is on top, so this is the row for "drop".
    TaskRow *row = view->openRows().first();
    EXPECT_TRUE(row->trashButton()->isHidden());
    // The real pointer is parked away from the page, so enter and leave events are sent to the row
    // by hand.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_FALSE(row->trashButton()->isHidden());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    EXPECT_TRUE(row->trashButton()->isHidden());
    // trigger() acts on the button directly, so it works although the button is hidden again by
    // now.
    row->trashButton()->trigger();
    EXPECT_EQ(titles(view->openRows()), (QStringList {"keep"}));
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("1 open · 0 done today"));
}

TEST(TasksPageDemo, SampleDay)
{
    ManualClock clock {kNow};
    QuitSaves quit;
    // The sample items are encoded first and handed over as file contents, so the store loads them
    // as it would a saved list.
    TaskStore store(std::make_shared<MemoryStoreFile>(QString(), TaskStore::encode(TaskStore::sampleItems(kNow)), kNow),
        quit, {clock});
    NotchState state;
    TasksView view(store, state, clock);
    view.resize(860, 260);
    QCursor::setPos(5000, 5000);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(state.headerSubtitle(), QStringLiteral("3 open · 1 done today"));
    savePageShot(&view, QStringLiteral("tasks-demo"));
}

} // namespace
