// Each store's file as the app has written it until now (tests/data/stores): it loads to the state
// it holds, and is written back byte for byte, so a user's files survive a new version of the
// stores unchanged.
#include "calc/calc_history.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "insights/cursor_mileage.h"
#include "insights/screen_time_tracker.h"
#include "platform/activity/fake_activity.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/clock/reference_date.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/pointer/fake_pointer.h"
#include "shelf/shelf_store.h"
#include "support/test_env.h"
#include "today/notes_store.h"
#include "today/task_store.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Built from a date and time with no zone, so it is local time. Its day has to match the
// screen-time fixture's file name, 2026-03-02, because that test picks the day's file by this
// clock.
const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0));

// Reads the original from the source data, not a copy a store may have written. The empty check is
// an EXPECT because ASSERT can't be used in a function that returns a value; without it, a missing
// file could pass a comparison of nothing with nothing.
QByteArray fixture(const QString &name)
{
    // The macro is joined to the slash at compile time, so the build must define it as a string
    // literal.
    const QByteArray bytes = testenv::readFile(QStringLiteral(VELMORA_STORE_FIXTURES "/") + name);
    EXPECT_FALSE(bytes.isEmpty()) << name.toStdString();
    return bytes;
}

// The fixture copied to where the store keeps it, in a folder of its own; the copy's path.
QString placed(const QString &name)
{
    // Stores write to this copy, so the original stays as it was and can be read again for the
    // final comparison.
    const QString path = testenv::freshDir(QStringLiteral("fixture")) + u'/' + name;
    testenv::writeFile(path, fixture(name));
    return path;
}

// The fractions used with it, such as .25, .5 and .125, are exact in binary and whole milliseconds
// (.125 is 125 ms), so a QDateTime holds them without rounding.
QDateTime at(double secondsSinceReference)
{
    return ReferenceDate::dateAt(secondsSinceReference).value();
}

TEST(StoreFixtures, TasksLoadAndAreWrittenBackByteForByte)
{
    const QString path = placed(QStringLiteral("tasks.json"));
    // The clock and the quit saves are declared before the store, so they are destroyed after it;
    // the store is handed both and must not outlive them.
    ManualClock clock(kNow);
    QuitSaves quit;
    TaskStore store(std::make_shared<DiskStoreFile>(path, TaskStore::kFile), quit, {clock});
    // An ASSERT, since the at(0) and at(1) below would be out of range on a shorter list.
    ASSERT_EQ(store.items().size(), 2);
    const TodoItem &paid = store.items().at(0);
    // A QUuid keeps no letter case, so this passes for either case; only the byte comparison at
    // the end notices a change of case in the file.
    EXPECT_EQ(paid.id, QUuid::fromString(QStringLiteral("6F1C2A9E-3B1D-4C55-9F0A-2E7B8D4C1A01")));
    EXPECT_EQ(paid.title, QStringLiteral("Pay the rent"));
    EXPECT_TRUE(paid.isDone);
    EXPECT_EQ(paid.createdAt, at(800000000.25));
    EXPECT_EQ(paid.completedAt, at(800003600.5));
    const TodoItem &call = store.items().at(1);
    // Quotes, a slash and a character outside ASCII can each be written in more than one valid way
    // in JSON, so this title makes the byte comparison strict.
    EXPECT_EQ(call.title, QStringLiteral("Call \"the bank\" about fees / charges ✓"));
    EXPECT_FALSE(call.isDone);
    EXPECT_FALSE(call.completedAt);
    // Deleting a task that is not there rewrites the list as it is.
    store.remove(TodoItem {QUuid::createUuid(), {}, false, kNow, {}});
    // Saves are written off the caller's thread, so the file may be read only once flush has
    // returned.
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(testenv::readFile(path), fixture(QStringLiteral("tasks.json")));
}

TEST(StoreFixtures, NotesLoadAndAreWrittenBackByteForByte)
{
    const QString path = placed(QStringLiteral("notes.json"));
    ManualClock clock(kNow);
    QuitSaves quit;
    NotesStore store(
        std::make_shared<DiskStoreFile>(path, NotesStore::kFile), quit, {clock, path + QStringLiteral(".md")});
    ASSERT_EQ(store.notes().size(), 2);
    const Note &groceries = store.notes().at(0);
    // The line breaks and the tab must come back as real characters, and the first line alone is
    // what title() gives below.
    EXPECT_EQ(groceries.body, QStringLiteral("Groceries\nmilk, eggs\n\tand bread"));
    EXPECT_EQ(groceries.title(), QStringLiteral("Groceries"));
    EXPECT_EQ(groceries.createdAt, at(800000100.125));
    EXPECT_EQ(groceries.updatedAt, at(800000200.5));
    EXPECT_EQ(store.notes().at(1).preview(), QStringLiteral("Press kit · Flathub"));
    EXPECT_EQ(store.selectedId(), groceries.id);
    // Nothing was edited, so the save is asked for outright; the flush then waits for it to reach
    // the disk.
    store.saveNow();
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(testenv::readFile(path), fixture(QStringLiteral("notes.json")));
}

TEST(StoreFixtures, TheShelfLoadsAndIsWrittenBackByteForByte)
{
    const QString path = placed(QStringLiteral("shelf.json"));
    ManualClock clock(kNow);
    LiveActivityCenter center(clock);
    QuitSaves quit;
    ShelfStore store(std::make_shared<DiskStoreFile>(path, ShelfStore::kFile), quit, {clock, center});
    ASSERT_EQ(store.items().size(), 2);
    const ShelfItem &report = store.items().at(0);
    EXPECT_EQ(report.name, QStringLiteral("report.pdf"));
    EXPECT_EQ(report.bookmark, QByteArray("/home/user/Downloads/report.pdf?>?>?"));
    EXPECT_EQ(report.addedAt, at(794000000.5));
    // The length is given because the first byte is zero: without it the literal would end there
    // and give an empty array. The last byte, 0xff, is never valid in UTF-8, so a bookmark can't
    // pass through text unharmed.
    EXPECT_EQ(store.items().at(1).bookmark, QByteArray("\x00\x01\x02\xff", 4));
    // A fresh id matches no item, so the list is rewritten without a change.
    store.remove(ShelfItem {QUuid::createUuid(), {}, {}, kNow});
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(testenv::readFile(path), fixture(QStringLiteral("shelf.json")));
}

// The settings keys as the settings store, the calculator's history and the rest read them.
TEST(StoreFixtures, TheSettingsLoadAndAreWrittenBackByteForByte)
{
    const QString path = placed(QStringLiteral("defaults.json"));
    {
        // The block ends the lives of the settings and the defaults store before the last
        // comparison, which therefore also covers anything written as they are destroyed.
        QuitSaves quit;
        JsonFileDefaultsStore defaults(
            std::make_shared<DiskStoreFile>(path, JsonFileDefaultsStore::kFile), quit, {Clock::system()});
        FakeLoginItem login;
        AppSettings settings(defaults, login);
        EXPECT_DOUBLE_EQ(settings.hoverDelay(), 0.35);
        EXPECT_FALSE(settings.simulateNotch());
        EXPECT_EQ(settings.appearance(), AppSettings::Appearance::dark);
        EXPECT_EQ(settings.focusMinutes(), 30);
        // 510 minutes are 8 h 30 min, and the 1050 below are 17 h 30 min.
        EXPECT_EQ(settings.workdayStartMinutes(), 510);
        EXPECT_EQ(settings.workdayEndMinutes(), 1050);
        EXPECT_EQ(settings.dashboardTiles().first(), DashTile::today);
        EXPECT_EQ(settings.enabledTabs().size(), 8);
        // The history is read through the same defaults object as the settings, so both share one
        // file. The history store is a temporary; the list outlives it.
        const QList<CalcEntry> history = CalcHistoryStore(defaults, Clock::system()).load();
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history.first().expression, QStringLiteral("12% of 250"));
        EXPECT_EQ(history.first().display, QStringLiteral("30"));
        EXPECT_EQ(history.first().at, at(800000000.5));
        // Loading wrote nothing; a setting set to what it holds rewrites the file as it is.
        defaults.flush();
        EXPECT_EQ(testenv::readFile(path), fixture(QStringLiteral("defaults.json")));
        settings.setHoverDelay(0.35);
        defaults.flush();
    }
    EXPECT_EQ(testenv::readFile(path), fixture(QStringLiteral("defaults.json")));
}

// The three stores below change only by counting: their form is written back from what they read.
TEST(StoreFixtures, TheRecapHistoryLoadsAndItsFormIsWrittenBackByteForByte)
{
    const QByteArray bytes = fixture(QStringLiteral("wrapped-history.json"));
    ManualClock clock(kNow);
    QuitSaves quit;
    WrappedHistory history(
        std::make_shared<DiskStoreFile>(placed(QStringLiteral("wrapped-history.json")), WrappedHistory::kFile), quit,
        {clock});
    EXPECT_EQ(history.trackingSince(), at(793000000));
    // The outer parentheses are needed: the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(history.days().value(QStringLiteral("2026-02-27")), (WrappedHistory::Day {4, 100, 2, 1250000}));
    // value() gives a default Day for a missing key, so the counts of 1 and 25 show that the day
    // was really read.
    EXPECT_EQ(history.days().value(QStringLiteral("2026-03-01")), (WrappedHistory::Day {1, 25, 0, 0}));
    const auto stored = WrappedHistory::decode(bytes);
    ASSERT_TRUE(stored);
    // Ties the two halves together: the live store and the plain decode agree on the days, so
    // encoding the decoded form speaks for what the store loaded.
    EXPECT_EQ(stored->days, history.days());
    EXPECT_EQ(WrappedHistory::encode(*stored), bytes);
}

TEST(StoreFixtures, TheMileageLoadsAndItsFormIsWrittenBackByteForByte)
{
    const QByteArray bytes = fixture(QStringLiteral("cursor-mileage.json"));
    // Set to 1 March instead of kNow's 2 March, because metersToday() answers for the clock's day
    // and the distance expected below belongs to that date.
    ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0)));
    FakeScreenSizes screens;
    QuitSaves quit;
    CursorMileage mileage(
        std::make_shared<DiskStoreFile>(placed(QStringLiteral("cursor-mileage.json")), CursorMileage::kFile), quit,
        {clock, screens});
    EXPECT_DOUBLE_EQ(mileage.metersToday(), 412.75);
    // 2310.4 has no exact binary form, so the comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(mileage.days().value(QStringLiteral("2026-02-28")), 2310.4);
    const auto days = CursorMileage::decode(bytes);
    ASSERT_TRUE(days);
    EXPECT_EQ(*days, mileage.days());
    EXPECT_EQ(CursorMileage::encode(*days), bytes);
}

TEST(StoreFixtures, AScreenTimeDayLoadsAndItsFormIsWrittenBackByteForByte)
{
    const QByteArray bytes = fixture(QStringLiteral("screentime/2026-03-02.json"));
    // This store takes a folder and a date instead of a file path, so the copy is laid out by hand
    // under the day's name.
    const QString folder = testenv::freshDir(QStringLiteral("screentime"));
    testenv::writeFile(folder + QStringLiteral("/2026-03-02.json"), bytes);
    ManualClock clock(kNow);
    FakeFrontAppSource front;
    FakeIdleSource idle;
    FakeDisplayPower display;
    QuitSaves quit;
    ScreenTimeTracker tracker(
        ScreenTimeTracker::dayFileOnDisk(folder, clock.now()), quit, {clock, front, idle, display});
    // The clock is not advanced after this, so the seconds checked below are those from the file
    // with no new usage added.
    tracker.start();
    ASSERT_EQ(tracker.today().size(), 2);
    EXPECT_EQ(tracker.today().at(0).id, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_EQ(tracker.today().at(0).name, QStringLiteral("Text Editor"));
    EXPECT_DOUBLE_EQ(tracker.today().at(0).seconds, 1234.5);
    EXPECT_EQ(tracker.today().at(0).path, QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop"));
    EXPECT_EQ(tracker.today().at(1).name, QStringLiteral("XTerm"));
    const auto day = ScreenTimeTracker::decodeDay(bytes);
    ASSERT_TRUE(day);
    // Encodes the decoded day, not the running tracker, whose counting could otherwise change the
    // bytes.
    EXPECT_EQ(ScreenTimeTracker::encodeDay(*day), bytes);
}

} // namespace
