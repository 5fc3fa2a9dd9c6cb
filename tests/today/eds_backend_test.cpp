// Runs under eds_run.sh: a private session bus whose calendar server writes only to a
// private HOME. The test itself plays "another program" through the server's client library.
#include <libecal/libecal.h>

#include "platform/calendar/calendar_server_module.h"
#include "platform/calendar/eds_calendar_backend.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QByteArray utc(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toUtf8();
}

// Another program holding the built-in calendar and task list open, with a view on the calendar.
struct OtherClient
{
    ESourceRegistry *registry = nullptr;
    ECalClient *events = nullptr;
    ECalClient *tasks = nullptr;
    ECalClientView *view = nullptr;

    OtherClient()
    {
        GError *error = nullptr;
        registry = e_source_registry_new_sync(nullptr, &error);
        EXPECT_TRUE(registry) << (error ? error->message : "");
        ESource *cal = e_source_registry_ref_builtin_calendar(registry);
        ESource *list = e_source_registry_ref_builtin_task_list(registry);
        events = E_CAL_CLIENT(
            e_cal_client_connect_sync(cal, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, guint32(-1), nullptr, &error));
        tasks = E_CAL_CLIENT(
            e_cal_client_connect_sync(list, E_CAL_CLIENT_SOURCE_TYPE_TASKS, guint32(-1), nullptr, &error));
        g_object_unref(cal);
        g_object_unref(list);
        EXPECT_TRUE(events && tasks);
        if (events && e_cal_client_get_view_sync(events, "#t", &view, nullptr, &error))
            e_cal_client_view_start(view, nullptr);
    }
    ~OtherClient()
    {
        if (view) {
            e_cal_client_view_stop(view, nullptr);
            g_object_unref(view);
        }
        for (GObject *o : {G_OBJECT(events), G_OBJECT(tasks), G_OBJECT(registry)})
            if (o)
                g_object_unref(o);
    }

    static bool create(ECalClient *client, const QByteArray &component)
    {
        ICalComponent *c = i_cal_component_new_from_string(component.constData());
        GError *error = nullptr;
        gchar *uid = nullptr;
        const bool ok
            = c && e_cal_client_create_object_sync(client, c, E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        g_free(uid);
        if (c)
            g_object_unref(c);
        return ok;
    }
    bool modifyThis(const QByteArray &component)
    {
        ICalComponent *c = i_cal_component_new_from_string(component.constData());
        GError *error = nullptr;
        const bool ok = e_cal_client_modify_object_sync(
            events, c, E_CAL_OBJ_MOD_THIS, E_CAL_OPERATION_FLAG_NONE, nullptr, &error);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        g_object_unref(c);
        return ok;
    }
};

struct Backend
{
    QObject context;
    // Loaded the way the app loads it.
    std::unique_ptr<CalendarBackend> made = loadCalendarServer({}, QStringLiteral(CALENDAR_MODULE_DIR));
    EdsCalendarBackend &backend = dynamic_cast<EdsCalendarBackend &>(*made);

    Backend()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return backend.isReady(); }, 20000));
    }
    QList<CalendarEvent> events(QDate day)
    {
        std::optional<QList<CalendarEvent>> got;
        backend.fetchEvents(day, &context, [&](QList<CalendarEvent> l) { got = std::move(l); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
        return got.value_or(QList<CalendarEvent>());
    }
    QList<CalendarReminder> reminders()
    {
        std::optional<QList<CalendarReminder>> got;
        backend.fetchReminders(&context, [&](QList<CalendarReminder> l) { got = std::move(l); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
        return got.value_or(QList<CalendarReminder>());
    }
    Result<void> wait(const std::function<void(std::function<void(Result<void>)>)> &call)
    {
        std::optional<Result<void>> got;
        call([&](Result<void> r) { got = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
        return got.value_or(Result<void>::failure(QStringLiteral("timeout")));
    }
};

const CalendarEvent *find(const QList<CalendarEvent> &list, const QString &title)
{
    for (const auto &e : list)
        if (e.title == title)
            return &e;
    return nullptr;
}

class CalendarServer : public ::testing::Test
{
protected:
    QDate today = QDate::currentDate();
    // Today at 12:00 local time, where no clock change happens.
    QDateTime noon = QDateTime(today, QTime(12, 0));
};

TEST_F(CalendarServer, ReadsTodayMovedOccurrencesAndTodos)
{
    Backend ours;
    EXPECT_EQ(ours.backend.eventAccess(), CalendarAccess::fullAccess);
    EXPECT_EQ(ours.backend.reminderAccess(), CalendarAccess::fullAccess);
    QSignalSpy changed(&ours.backend, &CalendarBackend::changed);
    (void)ours.events(today); // opens our client and its change view
    EXPECT_TRUE(ours.backend.reportsChanges()); // so no one needs to ask on a timer

    OtherClient other;
    // A day of elapsed time, not of wall-clock time: the rule is in UTC, so today's occurrence
    // falls at noon even when the clocks changed overnight.
    const QDateTime first = noon.addSecs(-86400);
    ASSERT_TRUE(OtherClient::create(other.events,
        "BEGIN:VEVENT\r\nUID:daily@velmora.test\r\nDTSTAMP:" + utc(first) + "\r\nDTSTART:" + utc(first) + "\r\nDTEND:"
            + utc(first.addSecs(1800)) + "\r\nRRULE:FREQ=DAILY;COUNT=5\r\nSUMMARY:Daily\r\nEND:VEVENT\r\n"));
    ASSERT_TRUE(OtherClient::create(other.events,
        "BEGIN:VEVENT\r\nUID:allday@velmora.test\r\nDTSTAMP:" + utc(first)
            + "\r\nDTSTART;VALUE=DATE:" + today.toString(QStringLiteral("yyyyMMdd")).toUtf8() + "\r\nDTEND;VALUE=DATE:"
            + today.addDays(1).toString(QStringLiteral("yyyyMMdd")).toUtf8() + "\r\nSUMMARY:Away\r\nEND:VEVENT\r\n"));
    ASSERT_TRUE(OtherClient::create(other.tasks,
        "BEGIN:VTODO\r\nUID:dated@velmora.test\r\nDTSTAMP:" + utc(first) + "\r\nDUE;VALUE=DATE:"
            + today.toString(QStringLiteral("yyyyMMdd")).toUtf8() + "\r\nSUMMARY:Dated\r\nEND:VTODO\r\n"));
    ASSERT_TRUE(
        ours.wait([&](auto done) { ours.backend.addReminder(QStringLiteral("Undated"), &ours.context, done); }).ok());

    // A second program's change reaches our view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));

    auto events = ours.events(today);
    const CalendarEvent *daily = find(events, QStringLiteral("Daily"));
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->start, noon);
    EXPECT_EQ(daily->end, noon.addSecs(1800));
    EXPECT_TRUE(daily->identifier.endsWith(QStringLiteral("/daily@velmora.test")));
    const CalendarEvent *away = find(events, QStringLiteral("Away"));
    ASSERT_TRUE(away);
    EXPECT_TRUE(away->isAllDay);
    EXPECT_EQ(away->start, today.startOfDay());
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                  [](const CalendarEvent &e) { return e.title == QStringLiteral("Daily"); }),
        1);

    auto todos = ours.reminders();
    ASSERT_EQ(todos.size(), 2);
    const auto dated
        = std::find_if(todos.begin(), todos.end(), [](const auto &r) { return r.title == QStringLiteral("Dated"); });
    ASSERT_NE(dated, todos.end());
    EXPECT_EQ(dated->due, today.startOfDay());
    EXPECT_FALSE(dated->dueHasTime);

    // Today's occurrence moved by another program that keeps the calendar open; our view hears of it.
    changed.clear();
    ASSERT_TRUE(other.modifyThis("BEGIN:VEVENT\r\nUID:daily@velmora.test\r\nDTSTAMP:" + utc(first)
        + "\r\nRECURRENCE-ID:" + utc(noon) + "\r\nDTSTART:" + utc(noon.addSecs(3 * 3600))
        + "\r\nDTEND:" + utc(noon.addSecs(3 * 3600 + 1800)) + "\r\nSUMMARY:Daily (moved)\r\nEND:VEVENT\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));
    events = ours.events(today);
    const CalendarEvent *moved = find(events, QStringLiteral("Daily (moved)"));
    ASSERT_TRUE(moved) << "the moved occurrence was read at its old time";
    EXPECT_EQ(moved->start, noon.addSecs(3 * 3600));
    EXPECT_FALSE(find(events, QStringLiteral("Daily")));

    // Completing a to-do takes it off the list.
    const QString undatedId = std::find_if(todos.begin(), todos.end(), [](const auto &r) {
        return r.title == QStringLiteral("Undated");
    })->identifier;
    ASSERT_TRUE(ours.wait([&](auto done) { ours.backend.completeReminder(undatedId, &ours.context, done); }).ok());
    todos = ours.reminders();
    ASSERT_EQ(todos.size(), 1);
    EXPECT_EQ(todos.first().title, QStringLiteral("Dated"));
    EXPECT_FALSE(
        ours.wait([&](auto done) { ours.backend.completeReminder(QStringLiteral("nope/nope"), &ours.context, done); })
            .ok());
}

TEST_F(CalendarServer, DeclinedMeansDeclinedByOneOfTheUsersMailIdentities)
{
    Backend ours;
    OtherClient other;
    // The user's own address, as a mail identity the server knows.
    GError *error = nullptr;
    ESource *identity = e_source_new(nullptr, nullptr, &error);
    ASSERT_TRUE(identity) << (error ? error->message : "");
    e_source_set_display_name(identity, "Me");
    auto *mail = E_SOURCE_MAIL_IDENTITY(e_source_get_extension(identity, E_SOURCE_EXTENSION_MAIL_IDENTITY));
    e_source_mail_identity_set_address(mail, "me@example.org");
    e_source_mail_identity_set_aliases(mail, "Me at work <Me.Work@Example.com>, other@example.net");
    const bool committed = e_source_registry_commit_source_sync(other.registry, identity, nullptr, &error);
    g_object_unref(identity);
    ASSERT_TRUE(committed) << (error ? error->message : "");

    const QDateTime at = noon.addSecs(4 * 3600);
    auto meeting = [&](const char *uid, const char *title, const char *attendee) {
        return "BEGIN:VEVENT\r\nUID:" + QByteArray(uid) + "\r\nDTSTAMP:" + utc(at) + "\r\nDTSTART:" + utc(at)
            + "\r\nDTEND:" + utc(at.addSecs(1800)) + "\r\nSUMMARY:" + title
            + "\r\nORGANIZER:mailto:boss@example.org\r\nATTENDEE;PARTSTAT=DECLINED:mailto:" + attendee
            + "\r\nEND:VEVENT\r\n";
    };
    ASSERT_TRUE(OtherClient::create(other.events, meeting("mine@velmora.test", "Declined by me", "Me@Example.org")));
    ASSERT_TRUE(OtherClient::create(other.events, meeting("theirs@velmora.test", "Declined by them", "x@example.org")));
    ASSERT_TRUE(OtherClient::create(
        other.events, meeting("alias@velmora.test", "Declined by my alias", "me.work@example.com")));

    // The identity reaches our side a little after the commit.
    const CalendarEvent *mine = nullptr;
    const CalendarEvent *theirs = nullptr;
    const CalendarEvent *alias = nullptr;
    QList<CalendarEvent> events;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            events = ours.events(today);
            mine = find(events, QStringLiteral("Declined by me"));
            theirs = find(events, QStringLiteral("Declined by them"));
            alias = find(events, QStringLiteral("Declined by my alias"));
            return mine && theirs && alias && mine->declined;
        },
        10000));
    ASSERT_TRUE(mine && theirs && alias);
    EXPECT_TRUE(mine->declined);
    EXPECT_TRUE(alias->declined);
    EXPECT_FALSE(theirs->declined);
}

// The calendar factories this bus started (the main one and its per-calendar helpers).
QList<pid_t> calendarServerProcesses()
{
    QList<pid_t> out;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return out;
    GVariant *names
        = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "ListNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (names) {
        GVariantIter *iter = nullptr;
        const gchar *name = nullptr;
        g_variant_get(names, "(as)", &iter);
        while (g_variant_iter_next(iter, "&s", &name)) {
            const QByteArray n(name);
            if (!n.startsWith("org.gnome.evolution.dataserver.Calendar")
                && !n.startsWith("org.gnome.evolution.dataserver.Subprocess.Backend.Calendar"))
                continue;
            GVariant *pid = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            if (pid) {
                guint32 value = 0;
                g_variant_get(pid, "(u)", &value);
                if (!out.contains(pid_t(value)))
                    out.append(pid_t(value));
                g_variant_unref(pid);
            }
        }
        g_variant_iter_free(iter);
        g_variant_unref(names);
    }
    g_object_unref(bus);
    return out;
}

TEST_F(CalendarServer, AServerThatWentAwayIsReachedAgainWhenItRestarts)
{
    Backend ours;
    QSignalSpy changed(&ours.backend, &CalendarBackend::changed);
    (void)ours.events(today); // connected, with a change view

    const QList<pid_t> servers = calendarServerProcesses();
    ASSERT_FALSE(servers.isEmpty());
    for (const pid_t pid : servers)
        ::kill(pid, SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([] { return calendarServerProcesses().isEmpty(); }, 10000));
    // Our side hears of it and asks for a fresh read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));

    // Another program starts the server again and adds an event: our next reads see it.
    OtherClient other;
    const QDateTime at = noon.addSecs(5 * 3600);
    ASSERT_TRUE(OtherClient::create(other.events,
        "BEGIN:VEVENT\r\nUID:after@velmora.test\r\nDTSTAMP:" + utc(at) + "\r\nDTSTART:" + utc(at)
            + "\r\nDTEND:" + utc(at.addSecs(600)) + "\r\nSUMMARY:After the restart\r\nEND:VEVENT\r\n"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return find(ours.events(today), QStringLiteral("After the restart")) != nullptr; }, 15000));
}

// The process that owns the bus name, or 0.
pid_t ownerOf(const char *name)
{
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return 0;
    guint32 value = 0;
    GVariant *pid = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "GetConnectionUnixProcessID", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (pid) {
        g_variant_get(pid, "(u)", &value);
        g_variant_unref(pid);
    }
    g_object_unref(bus);
    return pid_t(value);
}

TEST_F(CalendarServer, ASourceRegistryThatWentAwayIsReachedAgainWhenItRestarts)
{
    Backend ours;
    QSignalSpy changed(&ours.backend, &CalendarBackend::changed);
    (void)ours.events(today);

    const char *sources = "org.gnome.evolution.dataserver.Sources5";
    const pid_t registry = ownerOf(sources);
    ASSERT_NE(registry, 0);
    ::kill(registry, SIGTERM);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ownerOf(sources) == 0; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 10000));
    // Until the sources are followed again, changes may go unheard: the service asks on a timer.
    EXPECT_FALSE(ours.backend.reportsChanges());

    OtherClient other;
    const QDateTime at = noon.addSecs(6 * 3600);
    ASSERT_TRUE(OtherClient::create(other.events,
        "BEGIN:VEVENT\r\nUID:sources@velmora.test\r\nDTSTAMP:" + utc(at) + "\r\nDTSTART:" + utc(at)
            + "\r\nDTEND:" + utc(at.addSecs(600)) + "\r\nSUMMARY:After the sources came back\r\nEND:VEVENT\r\n"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return find(ours.events(today), QStringLiteral("After the sources came back")) != nullptr; }, 15000));
    EXPECT_EQ(ours.backend.eventAccess(), CalendarAccess::fullAccess);
    EXPECT_TRUE(ours.backend.reportsChanges());
}

TEST(NoCalendarServer, AccessStaysUndeterminedAndFetchesAnswerEmpty)
{
    Backend ours;
    EXPECT_EQ(ours.backend.eventAccess(), CalendarAccess::notDetermined);
    EXPECT_EQ(ours.backend.reminderAccess(), CalendarAccess::notDetermined);
    EXPECT_TRUE(ours.events(QDate::currentDate()).isEmpty());
    EXPECT_TRUE(ours.reminders().isEmpty());
    EXPECT_FALSE(
        ours.wait([&](auto done) { ours.backend.addReminder(QStringLiteral("x"), &ours.context, done); }).ok());
}

} // namespace
