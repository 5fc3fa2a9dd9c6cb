// Runs with TZ=Europe/Berlin: the fixture's days include both clock changes of 2026.
#include "platform/calendar/folder_calendar_backend.h"
#include "platform/calendar/ical_file.h"
#include "platform/files/inotify_hub.h"

#include "support/test_env.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>

namespace {

// Drives the folder calendar backend and its iCalendar parser with real files and checks what
// comes out. The folder tests mostly copy the fixture tree to a fresh directory and wrap a backend
// in a helper that turns its callbacks into blocking calls; the parser tests hand bytes straight
// to IcalFile. Event lists are often flattened to sorted text rows, so a failure prints readable
// lines. Those rows are in local time, so the expected strings hold only under the time zone that
// the first test asserts.
const QString kFixture = QStringLiteral(TODAY_FIXTURES_DIR "/ical_fixture");

// Gives the caller its own copy, because several tests delete, rewrite or chmod what they find
// there and the source fixture has to stay as it is. Files directly inside the two subfolders are
// copied, nothing deeper.
QString copyFixture()
{
    const QString dir = testenv::freshDir(QStringLiteral("ical"));
    for (const QString &sub : {QStringLiteral("work"), QStringLiteral("home")}) {
        // QFile::copy does not create missing directories, so the target subfolder has to exist
        // first.
        QDir().mkpath(dir + QLatin1Char('/') + sub);
        QDir src(kFixture + QLatin1Char('/') + sub);
        for (const QString &f : src.entryList(QDir::Files))
            QFile::copy(src.filePath(f), dir + QLatin1Char('/') + sub + QLatin1Char('/') + f);
    }
    return dir;
}

// Owns a backend and makes its asynchronous calls synchronous for the tests. Members are destroyed
// in reverse order, so the backend goes first, while the log list and the context object it was
// given still exist. Keep backend declared last.
struct Folder
{
    QStringList logs;
    QObject context;
    std::unique_ptr<FolderCalendarBackend> backend;

    // An empty taskList leaves the choice of list for new reminders to the backend; a subfolder
    // name such as "home" fixes it.
    explicit Folder(const QString &path, QString taskList = {})
    {
        FolderCalendarBackend::Options o;
        o.folder = path;
        o.ownAddresses = {QStringLiteral("me@example.org")};
        o.taskList = std::move(taskList);
        // Captures this, so the object must stay at one address for the backend's lifetime. Tests
        // count these lines to prove that a problem is reported once rather than at each fetch.
        o.log = [this](const QString &line) { logs << line; };
        backend = std::make_unique<FolderCalendarBackend>(std::move(o));
    }

    QList<CalendarEvent> events(QDate day)
    {
        // The optional tells "no answer yet" from "answered with an empty list", which many days
        // legitimately give.
        std::optional<QList<CalendarEvent>> got;
        backend->fetchEvents(day, &context, [&](QList<CalendarEvent> list) { got = std::move(list); });
        // qWaitFor runs the event loop while it waits, so an answer delivered through that loop
        // can arrive. After five seconds the EXPECT marks the test failed but does not stop it,
        // and the caller gets an empty list.
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
        return got.value_or(QList<CalendarEvent>());
    }
    QList<CalendarReminder> reminders()
    {
        std::optional<QList<CalendarReminder>> got;
        backend->fetchReminders(&context, [&](QList<CalendarReminder> list) { got = std::move(list); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
        return got.value_or(QList<CalendarReminder>());
    }
    Result<void> complete(const QString &id)
    {
        std::optional<Result<void>> got;
        backend->completeReminder(id, &context, [&](Result<void> r) { got = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
        // A timeout is turned into a failure result. It cannot pass for the refusal that some
        // tests expect, because the EXPECT above has already failed the test by then.
        return got.value_or(Result<void>::failure(QStringLiteral("timeout")));
    }
    Result<void> add(const QString &title)
    {
        std::optional<Result<void>> got;
        backend->addReminder(title, &context, [&](Result<void> r) { got = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
        return got.value_or(Result<void>::failure(QStringLiteral("timeout")));
    }
};

// "12-14 14:00-14:30 Weekly sync (moved)", "all-day Holiday"; sorted for comparison.
QStringList rows(QList<CalendarEvent> events)
{
    QStringList out;
    for (const auto &e : events) {
        if (e.isAllDay) {
            // All-day rows carry no date, so the conference reads the same on 14 and 15 December.
            out << QStringLiteral("all-day %1").arg(e.title.value_or(QString()));
            continue;
        }
        const QDateTime s = e.start.toLocalTime();
        const QDateTime en = e.end.toLocalTime();
        // The end shows its date only when it differs from the start's: a meeting within one day
        // gives "12-14 14:00-14:30", while one past midnight gives "12-13 23:00-12-14 01:00".
        out << QStringLiteral("%1 %2-%3 %4")
                   .arg(s.toString(QStringLiteral("MM-dd")), s.toString(QStringLiteral("HH:mm")),
                       en.date() == s.date() ? en.toString(QStringLiteral("HH:mm"))
                                             : en.toString(QStringLiteral("MM-dd HH:mm")),
                       e.title.value_or(QString()));
    }
    // Sorting makes the comparison independent of the order the backend returns. Digits sort
    // before letters, so timed rows come first by start and "all-day" rows last; expected lists
    // have to be written in that order.
    out.sort();
    return out;
}

TEST(IcalFolder, RunsInBerlinTime)
{
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    // The day windows of both clock changes.
    EXPECT_EQ(CalendarDay::startOf(QDate(2026, 10, 25)).secsTo(CalendarDay::endOf(QDate(2026, 10, 25))), 25 * 3600);
    // Clocks jump from 02:00 to 03:00 on this date, so midnight to midnight is 23 hours. A window
    // made by adding 86400 seconds to the start would reach an hour into the next day. The exact
    // figure also shows that the end is the next midnight, not the last second of the day.
    EXPECT_EQ(CalendarDay::startOf(QDate(2026, 3, 29)).secsTo(CalendarDay::endOf(QDate(2026, 3, 29))), 23 * 3600);
}

TEST(IcalFolder, ExpandsEachDayOfTheFixture)
{
    // One backend serves the whole table, so the dates are also asked for out of order against
    // files it has already read.
    Folder folder(copyFixture());
    struct Day
    {
        QDate date;
        QStringList rows;
    };
    // An event belongs to a day when it overlaps it, not just when it starts there: "Late deploy"
    // begins at 23:00 on the 13th and is expected on the 14th. An event without an end is listed
    // with equal start and end times.
    const QList<Day> table = {
        {QDate(2026, 12, 14),
            {QStringLiteral("12-13 23:00-12-14 01:00 Late deploy"),
                QStringLiteral("12-14 08:00-08:30 Floating breakfast"),
                QStringLiteral("12-14 12:30-12:30 Reminder without end"),
                QStringLiteral("12-14 14:00-14:30 Weekly sync (moved)"),
                QStringLiteral("12-14 15:00-16:00 New York call"), QStringLiteral("12-14 17:00-18:00 Unknown zone"),
                QStringLiteral("12-14 19:00-20:00 Gym"), QStringLiteral("all-day Conference"),
                QStringLiteral("all-day Holiday")}},
        // Exception date: no sync on Wednesday the 9th.
        {QDate(2026, 12, 9), {}},
        // Its Wednesday occurrence moved to Thursday; the three-day conference ended on the 15th.
        {QDate(2026, 12, 16), {}},
        {QDate(2026, 12, 17), {QStringLiteral("12-17 08:00-08:30 Weekly sync (moved to Thursday)")}},
        {QDate(2026, 12, 7), {QStringLiteral("12-07 10:00-10:30 Weekly sync")}},
        // Long-running series are entered near the day: every other week, the last day of a month.
        {QDate(2026, 12, 15), {QStringLiteral("12-15 11:00-11:30 Biweekly"), QStringLiteral("all-day Conference")}},
        {QDate(2026, 12, 8), {}},
        {QDate(2026, 11, 30),
            {QStringLiteral("11-30 10:00-10:30 Weekly sync"), QStringLiteral("11-30 16:00-17:00 Month end")}},
        {QDate(2026, 12, 31), {QStringLiteral("12-31 16:00-17:00 Month end")}},
        // Daylight saving ends: 25 hours, the daily standup keeps its local time.
        {QDate(2026, 10, 24), {QStringLiteral("10-24 09:00-09:15 Standup")}},
        {QDate(2026, 10, 25), {QStringLiteral("10-25 09:00-09:15 Standup")}},
        {QDate(2026, 10, 30), {}},
        // Daylight saving starts: an all-day event without an end lasts that one day.
        {QDate(2026, 3, 29), {QStringLiteral("all-day Clocks go forward")}},
        {QDate(2026, 3, 30), {}},
    };
    // The rows are joined into one string so that a mismatch prints the full day side by side, and
    // the date is added because the loop would not otherwise tell which entry failed.
    for (const auto &day : table)
        EXPECT_EQ(rows(folder.events(day.date)).join(QStringLiteral(" | ")).toStdString(),
            day.rows.join(QStringLiteral(" | ")).toStdString())
            << day.date.toString(Qt::ISODate).toStdString();

    // The standup is 07:00 UTC in summer time and 08:00 UTC after the change.
    EXPECT_EQ(folder.events(QDate(2026, 10, 24)).first().start.toUTC().time(), QTime(7, 0));
    // 09:00 local is 07:00 UTC at an offset of two hours and 08:00 UTC at one hour; the change
    // happens early on the 25th, before the standup. Taking first() relies on the table above
    // having exactly one event on both dates.
    EXPECT_EQ(folder.events(QDate(2026, 10, 25)).first().start.toUTC().time(), QTime(8, 0));
}

TEST(IcalFolder, EventFieldsComeFromTheItemAndItsCalendar)
{
    Folder folder(copyFixture());
    const auto events = folder.events(QDate(2026, 12, 7));
    ASSERT_EQ(events.size(), 1);
    const auto &e = events.first();
    // The identifier is the subfolder name, a slash and the item's UID. Completing a reminder
    // takes the same form, so the prefix is what leads back to the folder.
    EXPECT_EQ(e.identifier, QStringLiteral("work/weekly-sync@example.org"));
    EXPECT_EQ(e.calendarTitle, QStringLiteral("Work"));
    EXPECT_EQ(e.calendarColor, QStringLiteral("#1badf8"));
    EXPECT_EQ(e.location, QStringLiteral("https://meet.google.com/abc-defg-hij"));
    EXPECT_EQ(e.notes, QStringLiteral("Agenda: status\nJoin: https://example.zoom.us/j/987654321"));
    EXPECT_TRUE(e.declined);

    // The list is kept in a named variable because the iterators found below point into it.
    const auto monday = folder.events(QDate(2026, 12, 14));
    const auto gym = std::find_if(
        monday.begin(), monday.end(), [](const CalendarEvent &x) { return x.title == QStringLiteral("Gym"); });
    ASSERT_NE(gym, monday.end());
    EXPECT_EQ(gym->identifier, QStringLiteral("home/gym@example.org"));
    EXPECT_EQ(gym->calendarTitle, QStringLiteral("Home"));
    EXPECT_EQ(gym->calendarColor, QStringLiteral("#ff2968"));
    // Both occurrences of a recurring event share the identifier.
    const auto moved = std::find_if(monday.begin(), monday.end(),
        [](const CalendarEvent &x) { return x.title == QStringLiteral("Weekly sync (moved)"); });
    ASSERT_NE(moved, monday.end());
    // A moved occurrence has its own title and time but keeps the series' UID, so an identifier
    // alone does not single out one occurrence.
    EXPECT_EQ(moved->identifier, e.identifier);
}

TEST(IcalFolder, OpenTodosWithDateAndDateTimeDues)
{
    Folder folder(copyFixture());
    const auto todos = folder.reminders();
    // Asserted rather than expected, since the lines below index into the list. The order is not
    // by due date: "Pay rent", due on the 15th, comes before "Send report", due on the 14th.
    ASSERT_EQ(todos.size(), 3);
    EXPECT_EQ(todos[0].title, QStringLiteral("Pay rent"));
    EXPECT_FALSE(todos[0].dueHasTime);
    // A due date without a time is stored as local midnight of that day; dueHasTime being false is
    // what separates it from a to-do really due at 00:00.
    EXPECT_EQ(todos[0].due, QDate(2026, 12, 15).startOfDay());
    EXPECT_EQ(todos[1].title, QStringLiteral("Send report"));
    EXPECT_TRUE(todos[1].dueHasTime);
    EXPECT_EQ(todos[1].due->toUTC(), QDateTime(QDate(2026, 12, 14), QTime(16, 0), Qt::UTC));
    EXPECT_EQ(todos[2].title, QStringLiteral("Someday"));
    EXPECT_FALSE(todos[2].due);
    EXPECT_EQ(todos[2].identifier, QStringLiteral("work/todo-undated@example.org"));
}

TEST(IcalFolder, BadFilesAreLoggedOnceAndSkipped)
{
    // Two event fetches and one reminder fetch all go over the same folder, yet a single log line
    // is expected, so the report has to be remembered across both kinds of request.
    Folder folder(copyFixture());
    (void)folder.events(QDate(2026, 12, 14));
    (void)folder.events(QDate(2026, 12, 14));
    (void)folder.reminders();
    ASSERT_EQ(folder.logs.size(), 1);
    EXPECT_TRUE(folder.logs.first().startsWith(QStringLiteral("calendar: skipped ")))
        << folder.logs.first().toStdString();
    EXPECT_TRUE(folder.logs.first().contains(QStringLiteral("broken.ics")));
}

TEST(IcalFolder, CompletingRewritesTheItemAtomically)
{
    const QString dir = copyFixture();
    Folder folder(dir);
    ASSERT_TRUE(folder.complete(QStringLiteral("work/todo-time@example.org")).ok());
    // Read from disk, so this checks what was written and not just what the backend remembers.
    const QByteArray text = testenv::readFile(dir + QStringLiteral("/work/todos.ics"));
    EXPECT_TRUE(text.contains("PERCENT-COMPLETE:100"));
    EXPECT_TRUE(text.contains("COMPLETED:"));
    EXPECT_TRUE(text.contains("UID:todo-date@example.org")); // the rest of the file is kept
    const auto todos = folder.reminders();
    // Three open to-dos less the completed one. The list holds open items only, so a completed one
    // disappears instead of being returned with a flag.
    ASSERT_EQ(todos.size(), 2);
    EXPECT_EQ(todos[0].title, QStringLiteral("Pay rent"));
    // The folder exists but has no such UID: an unknown identifier has to give a failure, not a
    // silent success.
    EXPECT_FALSE(folder.complete(QStringLiteral("work/nope")).ok());
}

TEST(IcalFolder, ReadOnlyItemIsNotReportedDone)
{
    // Root ignores the permission bits, so the write would succeed and the test would prove
    // nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    const QString dir = copyFixture();
    // Just the file loses its write permission; the directory stays writable. Replacing a file by
    // rename needs only the directory's permission, so this also covers a writer that never opens
    // the original for writing.
    const QString file = dir + QStringLiteral("/work/todos.ics");
    ::chmod(file.toLocal8Bit().constData(), 0444);
    Folder folder(dir);
    EXPECT_FALSE(folder.complete(QStringLiteral("work/todo-date@example.org")).ok());
    // The refused write must not leave the item marked done in memory: all three are still listed
    // as open.
    EXPECT_EQ(folder.reminders().size(), 3);
}

TEST(IcalFolder, CompletingAnItemThatVanishedFails)
{
    const QString dir = copyFixture();
    Folder folder(dir);
    // Makes the backend read the file before it is removed, so the identifier used below comes
    // from contents it has already seen.
    ASSERT_EQ(folder.reminders().size(), 3);
    QFile::remove(dir + QStringLiteral("/work/todos.ics"));
    EXPECT_FALSE(folder.complete(QStringLiteral("work/todo-date@example.org")).ok());
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/work/todos.ics"))); // nothing written in its place
}

TEST(IcalFolder, AddingWritesANewItemToTheListWithTodos)
{
    const QString dir = copyFixture();
    Folder folder(dir);
    // A semicolon has to be escaped in iCalendar text, so finding the identical title further down
    // proves both the escaping on writing and the unescaping on reading.
    ASSERT_TRUE(folder.add(QStringLiteral("Call; the \"plumber\"")).ok());
    const auto todos = folder.reminders();
    ASSERT_EQ(todos.size(), 4);
    const auto added = std::find_if(todos.begin(), todos.end(),
        [](const CalendarReminder &r) { return r.title == QStringLiteral("Call; the \"plumber\""); });
    ASSERT_NE(added, todos.end());
    // With no list configured, the new item lands in the folder that already holds the fixture's
    // to-dos.
    EXPECT_TRUE(added->identifier.startsWith(QStringLiteral("work/")));
    EXPECT_FALSE(added->due);

    // A list chosen in settings wins.
    Folder chosen(dir, QStringLiteral("home"));
    ASSERT_TRUE(chosen.add(QStringLiteral("Stretch")).ok());
    // The fixture's own file plus the new one: an added reminder gets a file of its own and is not
    // appended to an existing calendar.
    EXPECT_EQ(QDir(dir + QStringLiteral("/home")).entryList({QStringLiteral("*.ics")}).size(), 2);
}

// The process's inotify instances: the kernel allows each user few of them.
int inotifyInstances()
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because these links point to names that are no real paths, and Qt
    // leaves such broken links out of a plain listing.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)).endsWith(QLatin1String("anon_inode:inotify")))
            ++count;
    return count;
}

TEST(IcalFolder, ChangesArriveFromTheWatchAndFromDates)
{
    const QString dir = copyFixture();
    Folder folder(dir);
    // Created before the first fetch so that no signal is missed.
    QSignalSpy changed(folder.backend.get(), &CalendarBackend::changed);
    (void)folder.events(QDate(2026, 12, 7));
    // Its folders are watched through the app's one instance, not one of its own.
    QObject receiver;
    // Adding a watch through the shared hub guarantees that its instance exists at this point. A
    // backend with an instance of its own would then bring the count to two.
    const InotifyHub::Added other = InotifyHub::shared().add(dir, IN_CREATE, &receiver, [](const auto &) {});
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(inotifyInstances(), 1);
    // Drops the test's own watch before the folder is written to, leaving the backend's watches to
    // notice the new file.
    InotifyHub::shared().remove(other.id);

    // A new file: the folder watch.
    testenv::writeFile(dir + QStringLiteral("/home/new.ics"),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:new@x\r\nDTSTART:20261207T120000Z\r\n"
        "DTEND:20261207T130000Z\r\nSUMMARY:New\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
    // The weekly sync plus the new event, which runs from 12:00 to 13:00 UTC and so falls on the
    // same local day.
    EXPECT_EQ(folder.events(QDate(2026, 12, 7)).size(), 2);

    // An in-place rewrite gives no folder signal; the next fetch sees the new date and says so.
    changed.clear();
    // Opening for read and write changes the existing file in place; nothing is created or renamed
    // in the folder, which is what keeps the folder watch quiet.
    QFile f(dir + QStringLiteral("/home/new.ics"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray text = f.readAll().replace("SUMMARY:New", "SUMMARY:Renamed");
    f.seek(0);
    f.write(text);
    f.resize(text.size());
    // Moves the modification time clearly away from that of the file written moments ago, which a
    // coarse file system clock might otherwise leave equal. It has to follow the write, which
    // would set the time again, and precede close(), since setFileTime needs an open file.
    f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    f.close();
    // The fetch has to return the new title itself; the signal checked below is for other
    // listeners and may arrive after the answer.
    const auto rows = folder.events(QDate(2026, 12, 7));
    EXPECT_TRUE(std::any_of(
        rows.begin(), rows.end(), [](const CalendarEvent &e) { return e.title == QStringLiteral("Renamed"); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 2000));
}

TEST(IcalFolder, AFolderDeletedAndMadeAgainIsWatchedAgainAfterTheNextRefresh)
{
    const QString dir = copyFixture();
    Folder folder(dir);
    QSignalSpy changed(folder.backend.get(), &CalendarBackend::changed);
    (void)folder.events(QDate(2026, 12, 7));
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
    // A folder that has vanished gives an empty answer, and the request still completes.
    EXPECT_TRUE(folder.events(QDate(2026, 12, 7)).isEmpty());

    // Brings back the top folder and one empty subfolder, so the file written later is the first
    // event source in it.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/home")));
    (void)folder.events(QDate(2026, 12, 7)); // the refresh
    // Past the watch's settling time (300 ms), on a timer started after it: a look the new
    // folder set off is done by then.
    ASSERT_TRUE(testenv::passTimerPeriods(100, 4));
    // Discards signals caused by making the folder again; from here only something after this
    // point, the new file, can end the wait below.
    changed.clear();
    testenv::writeFile(dir + QStringLiteral("/home/back.ics"),
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:back@x\r\nDTSTART:20261207T120000Z\r\n"
        "DTEND:20261207T130000Z\r\nSUMMARY:Back\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
    // Just the new event: the weekly sync went with the deleted copy.
    EXPECT_EQ(folder.events(QDate(2026, 12, 7)).size(), 1);
}

TEST(IcalFolder, MissingFolderIsDenied)
{
    // The "gone" part is never created, so the backend starts on a path that does not exist.
    Folder folder(testenv::freshDir() + QStringLiteral("/gone"));
    EXPECT_EQ(folder.backend->eventAccess(), CalendarAccess::denied);
    // Denied access still has to answer the request, with an empty list, rather than leave the
    // caller waiting.
    EXPECT_TRUE(folder.events(QDate(2026, 12, 14)).isEmpty());
    Folder present(copyFixture());
    EXPECT_EQ(present.backend->eventAccess(), CalendarAccess::fullAccess);
    EXPECT_EQ(present.backend->reminderAccess(), CalendarAccess::fullAccess);
}

// Parses the text and expands it for one local day, without a folder or backend. The last argument
// holds the user's own addresses, which the attendee case needs.
QList<CalendarEvent> expand(const QByteArray &text, QDate day, const QStringList &own = {})
{
    const auto parsed = IcalFile::parse(text);
    EXPECT_TRUE(parsed.ok()) << (parsed ? "" : parsed.error().toStdString());
    // EXPECT_TRUE does not stop the function, so this return keeps a failed result from being
    // dereferenced.
    if (!parsed)
        return {};
    return (*parsed)->occurrences(CalendarDay::startOf(day), CalendarDay::endOf(day), {{}, {}, {}, own});
}

// Properties that building an event reads (the link, the attendees) come before the extra dates.
TEST(IcalFile, ExtraDatesSurviveWhatTheEventReadsBeforeThem)
{
    // The expected number counts DTSTART itself as well: one extra date gives 2, two give 3,
    // whether they stand on separate lines or in one comma-separated list.
    struct Case
    {
        const char *name;
        QByteArray before; // lines between DTSTART and the RDATEs
        QByteArray rdates;
        int occurrences;
    };
    // libical keeps the position of a first/next property walk inside the component, so looking up
    // another property during the walk moves it. These cases put such properties ahead of the
    // extra dates; "two dates" is the one without any.
    const QList<Case> cases = {
        {"link first", "URL:https://example.org/x\r\n", "RDATE:20261214T150000Z\r\n", 2},
        {"declined attendee first", "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.org\r\n",
            "RDATE:20261214T150000Z\r\n", 2},
        {"two dates", "", "RDATE:20261214T150000Z\r\nRDATE:20261214T170000Z\r\n", 3},
        {"two dates after a link", "URL:https://example.org/x\r\n",
            "RDATE:20261214T150000Z\r\nRDATE:20261214T170000Z\r\n", 3},
        {"a list in one line", "URL:https://example.org/x\r\n", "RDATE:20261214T150000Z,20261214T170000Z\r\n", 3},
    };
    for (const auto &c : cases) {
        const QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:r@x\r\nDTSTART:20261214T090000Z\r\n" + c.before
            + c.rdates + "SUMMARY:Extra\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto events = expand(text, QDate(2026, 12, 14), {QStringLiteral("me@example.org")});
        EXPECT_EQ(events.size(), c.occurrences) << c.name;
    }
}

TEST(IcalFile, OneEventGivesABoundedNumberOfOccurrencesADay)
{
    // The rule starts at 00:00 UTC, which is 01:00 in Berlin, so 23 hours of the local day remain:
    // 1380 ticks that have to be held to at most 100.
    const QByteArray everyMinute = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:m@x\r\nDTSTART:20261214T000000Z\r\n"
                                   "RRULE:FREQ=MINUTELY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const auto events = expand(everyMinute, QDate(2026, 12, 14));
    // The limit shortens a busy series; it must not drop it altogether.
    EXPECT_GT(events.size(), 0);
    EXPECT_LE(events.size(), 100);
    QByteArray manyDates = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:d@x\r\nDTSTART:20261214T000000Z\r\nRDATE:";
    // Covers explicit dates as opposed to a rule. One date a second from 10:00 UTC lasts a little
    // over five and a half hours, so all 20000 fall inside the day asked for.
    for (int s = 0; s < 20000; ++s)
        manyDates += QByteArray(s ? "," : "")
            + QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC)
                  .addSecs(s)
                  .toString(QStringLiteral("yyyyMMddTHHmmssZ"))
                  .toLatin1();
    manyDates += "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    EXPECT_LE(expand(manyDates, QDate(2026, 12, 14)).size(), 100);
}

QByteArray ruleFixture(const char *name)
{
    QFile f(QStringLiteral(TODAY_FIXTURES_DIR "/ical_rules/") + QLatin1String(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// Rules whose window lies far from their start: a count no window can reach is no limit, and
// an interval by the hour keeps its own grid after the jump to the window.
TEST(IcalFile, RepeatRulesGiveTheirOccurrencesInTheWindow)
{
    struct Case
    {
        const char *file;
        QStringList rows;
    };
    // Steps of five hours do not divide a day: after 18:05 and 23:05 the next is 04:05, so the
    // times shift from day to day. A jump to the window must therefore land a multiple of five
    // hours from the start; reusing the start's time of day would give wrong rows. The series
    // since 1900 has four rows here, not five, because its next step after 19:05 is 00:05 on the
    // 15th.
    const Case cases[] = {
        {"endless-count.ics",
            {QStringLiteral("12-14 03:05-03:05 Every five hours this year"),
                QStringLiteral("12-14 04:05-04:05 Every five hours since 1900"),
                QStringLiteral("12-14 08:05-08:05 Every five hours this year"),
                QStringLiteral("12-14 09:05-09:05 Every five hours since 1900"),
                QStringLiteral("12-14 10:00-10:00 Daily since 1600"),
                QStringLiteral("12-14 11:00-11:00 Mondays and Wednesdays"),
                QStringLiteral("12-14 13:05-13:05 Every five hours this year"),
                QStringLiteral("12-14 14:05-14:05 Every five hours since 1900"),
                QStringLiteral("12-14 18:05-18:05 Every five hours this year"),
                QStringLiteral("12-14 19:05-19:05 Every five hours since 1900"),
                QStringLiteral("12-14 23:05-23:05 Every five hours this year")}},
        {"counted.ics",
            {QStringLiteral("12-14 09:00-09:00 Fourteen days"), QStringLiteral("12-14 13:00-13:00 Six sessions"),
                QStringLiteral("12-14 15:00-15:00 Until today")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows(expand(ruleFixture(c.file), QDate(2026, 12, 14))).join(QLatin1Char('\n')).toStdString(),
            c.rows.join(QLatin1Char('\n')).toStdString())
            << c.file;
}

// Work on repeats is bounded per event and per file: 50 rules by the second since 1900 give
// their capped share of each day they are asked for, a month of them is cut down to what one
// file may hand out for one window, and rules whose filters would make libical walk millions
// of seconds are cut short while the file's other events still show.
TEST(IcalFile, WorkOnRepeatsIsBoundedPerFileAndWindow)
{
    // Parsed once and expanded for several windows, so a limit used up in one window must not
    // carry over to the next.
    const auto ticks = IcalFile::parse(ruleFixture("every-second-since-1900.ics"));
    ASSERT_TRUE(ticks.ok());
    // A value that can't be mistaken for a count, so the check for 0 below proves that the call
    // filled it in.
    int cut = -1;
    for (const QDate day : {QDate(2026, 12, 14), QDate(2026, 12, 15)}) {
        const QList<CalendarEvent> events
            = (*ticks)->occurrences(CalendarDay::startOf(day), CalendarDay::endOf(day), {}, &cut);
        // Holding each rule to its daily share does not count as a cut. 50 events with 96
        // occurrences make 4800, which is under what a file may give for one window.
        EXPECT_EQ(cut, 0);
        QHash<QString, int> perEvent;
        for (const CalendarEvent &e : events)
            ++perEvent[e.title.value_or(QString())];
        EXPECT_EQ(perEvent.size(), 50);
        for (auto it = perEvent.cbegin(); it != perEvent.cend(); ++it)
            EXPECT_EQ(it.value(), 96) << it.key().toStdString();
        ASSERT_FALSE(events.isEmpty());
        // The share is taken from the start of the day: the first occurrence is at local midnight,
        // not at some later point the expansion happened to reach.
        EXPECT_EQ(events.first().start, QDateTime(day, QTime(0, 0)));
    }
    const QList<CalendarEvent> month = (*ticks)->occurrences(
        CalendarDay::startOf(QDate(2026, 12, 1)), CalendarDay::endOf(QDate(2026, 12, 31)), {}, &cut);
    // A longer window may give more than one day's 4800, but 31 such days would be 148800, so the
    // file's limit has to step in, and this time it is reported through cut.
    EXPECT_GT(month.size(), 4800);
    EXPECT_LE(month.size(), 10000);
    EXPECT_GT(cut, 0);

    const auto costly = IcalFile::parse(ruleFixture("costly-filters.ics"));
    ASSERT_TRUE(costly.ok());
    const QList<CalendarEvent> day = (*costly)->occurrences(
        CalendarDay::startOf(QDate(2026, 12, 14)), CalendarDay::endOf(QDate(2026, 12, 14)), {}, &cut);
    // The costly rules add no rows, and giving up on them must not take the ordinary event along.
    EXPECT_EQ(rows(day), QStringList {QStringLiteral("12-14 16:00-17:00 Still here")});
    EXPECT_GT(cut, 0);

    // The folder says so once per file, not at every day it expands.
    const QString dir = testenv::freshDir(QStringLiteral("ical-costly"));
    // Written directly into the top folder, not a subfolder, so this also shows that files there
    // are read.
    testenv::writeFile(dir + QStringLiteral("/costly.ics"), ruleFixture("costly-filters.ics"));
    Folder folder(dir);
    EXPECT_EQ(folder.events(QDate(2026, 12, 14)).size(), 1);
    // The second day makes the backend expand the same file again, which is when a repeated log
    // line would appear.
    EXPECT_EQ(folder.events(QDate(2026, 12, 15)).size(), 0);
    const QStringList said = folder.logs.filter(QStringLiteral("cut short"));
    ASSERT_EQ(said.size(), 1) << folder.logs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(said.first().contains(QStringLiteral("costly.ics")));
}

TEST(IcalFolder, ALongDescriptionIsCutOnceAndKeepsItsLink)
{
    const QString dir = testenv::freshDir(QStringLiteral("ical-long"));
    // The filler alone is as long as the limit, so the cut falls inside it: the first link, within
    // the opening 33 characters, is kept and the second is always beyond the cut, whatever the
    // limit's value.
    QByteArray notes = "Join https://meet.jit.si/velmora ";
    notes += QByteArray(IcalFile::kMaxNotes, 'x');
    notes += " https://zoom.us/j/beyond-the-cut";
    testenv::writeFile(dir + QStringLiteral("/long.ics"),
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:long@x\r\nDTSTART:20261214T090000Z\r\nDURATION:PT1H\r\n"
        "DESCRIPTION:"
            + notes + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    Folder folder(dir);
    const auto events = folder.events(QDate(2026, 12, 14));
    ASSERT_EQ(events.size(), 1);
    const QString kept = events.first().notes.value_or(QString());
    // The text is plain ASCII, so bytes written and characters read count the same and the kept
    // length can be compared exactly.
    EXPECT_EQ(kept.size(), IcalFile::kMaxNotes);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Join https://meet.jit.si/velmora ")));
    EXPECT_FALSE(kept.contains(QStringLiteral("zoom.us")));
    (void)folder.events(QDate(2026, 12, 15));
    const QStringList cuts = folder.logs.filter(QStringLiteral("long description"));
    ASSERT_EQ(cuts.size(), 1) << folder.logs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cuts.first().contains(QStringLiteral("long.ics")));
}

TEST(IcalFile, MalformedInputGivesAnErrorNotACrash)
{
    for (const QByteArray &text :
        {QByteArray(), QByteArray("BEGIN:VCALENDAR"), QByteArray("BEGIN:VEVENT\r\nEND:VEVENT"),
            QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:garbage\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")}) {
        const auto parsed = IcalFile::parse(text);
        // Either outcome is accepted: a parse error, or a calendar that has nothing to show. What
        // must not appear is an event made from a missing or unreadable start.
        if (parsed) {
            EXPECT_TRUE(
                (*parsed)->occurrences(QDate(2026, 1, 1).startOfDay(), QDate(2026, 1, 2).startOfDay(), {}).isEmpty());
        }
    }
}

// Ticking off a to-do writes the file back: only when it was read whole, and as it was read.
TEST(IcalFile, CompletingLeavesAFileItCouldNotReadWholeAsItIs)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    const QByteArray todo = "BEGIN:VTODO\r\nUID:%1\r\nDTSTAMP:20260301T090000Z\r\nSUMMARY:Pay rent\r\nEND:VTODO\r\n";
    const QByteArray calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n%1END:VCALENDAR\r\n";
    // Works on a copy because QByteArray::replace changes the array it is called on, and the
    // templates are used again for the next item.
    auto cal = [&](const QByteArray &inside) { return QByteArray(calendar).replace("%1", inside); };
    auto item = [&](const char *uid) { return QByteArray(todo).replace("%1", uid); };

    struct Case
    {
        const char *what;
        QByteArray text;
    };
    // In the second case the summary line becomes "STATUSED:Pay rent". Both texts can still be
    // listed, but writing them back from the parsed form could lose what was not understood, so
    // completing has to refuse even though item "a" itself is readable.
    for (const Case &c : {Case {"an END without its BEGIN", cal(item("a") + "END:VTODO\r\n" + item("b"))},
             Case {"a line that is not a property", cal(item("a").replace("SUMMARY", "STATUSED"))}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(IcalFile::parse(c.text)) << "still read for the list";
        EXPECT_FALSE(IcalFile::completeTodo(c.text, QStringLiteral("a"), now));
    }

    // Two calendars in one file stay two calendars, both readable again.
    const QByteArray two = cal(item("a")) + cal(item("b"));
    // The item is in the second calendar, so the search has to go past the first one.
    const auto done = IcalFile::completeTodo(two, QStringLiteral("b"), now);
    ASSERT_TRUE(done);
    EXPECT_EQ(done.value().count("BEGIN:VCALENDAR"), 2);
    // libical gathers several top-level calendars under an artificial XROOT component. It must not
    // reach the file, where it would wrap the two calendars in something that is not one.
    EXPECT_FALSE(done.value().contains("XROOT"));
    const auto again = IcalFile::parse(done.value());
    ASSERT_TRUE(again);
    // Item "a" from the first calendar is still open and "b" is done, so one of the two remains.
    EXPECT_EQ((*again)->openTodos(QStringLiteral("work")).size(), 1);
}

} // namespace
