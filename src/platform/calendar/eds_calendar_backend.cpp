// GLib and the calendar server's headers come first and the unit builds with QT_NO_KEYWORDS:
// GLib's headers use "signals" as a name.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "platform/calendar/eds_calendar_backend.h"
#include "platform/calendar/ical_detail.h"
#include "platform/worker/thread_handoff.h"

#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

template <typename T> struct GUnref
{
    void operator()(T *p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GRef = std::unique_ptr<T, GUnref<T>>;

QString errorText(GError *error)
{
    QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
    if (error)
        g_error_free(error);
    return text;
}

icalcomponent *native(ICalComponent *c)
{
    return static_cast<icalcomponent *>(i_cal_object_get_native(I_CAL_OBJECT(c)));
}

// The bus name of the calendar server's source registry.
constexpr const char *kSourcesService = "org.gnome.evolution.dataserver.Sources5";
// Pauses between asking for a session bus that is back while the former connection is held.
constexpr int kFirstRetryMs = 250;
constexpr int kLongestRetryMs = 30000;

struct Source
{
    QString uid;
    QString title;
    QString color;
};

struct Client
{
    GRef<ECalClient> client;
    GRef<ECalClientView> view;
};

} // namespace

struct EdsCalendarBackend::Private
{
    Options options;
    EdsCalendarBackend *q = nullptr;
    std::thread thread;
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    std::atomic<int> calendars {-1}; // enabled calendars; -1 until the first look
    std::atomic<int> taskLists {-1};
    std::atomic<bool> watched {false}; // the registry is followed and no opened calendar lacks a view

    // Server thread only.
    bool viewMissing = false; // a calendar opened without a change view
    GDBusConnection *bus = nullptr; // the session bus the library shares, while it is there
    bool busLost = false; // it went; nothing is tried until reconnect()
    QString lastFailure; // said once until another one comes
    ESourceRegistry *registry = nullptr;
    guint registryWatch = 0;
    bool registryRuns = false; // its service has been seen on the bus
    GSource *retry = nullptr; // asks for the bus again while the former connection is held
    int retryPauseMs = 0;
    bool heldForGood = false; // asked for again only when another bus comes
    std::map<QString, Client> clients; // by source uid + kind
    QStringList ownAddresses;
    GSource *changeDebounce = nullptr;
    std::map<QString, std::shared_ptr<IcalFile>> parsed; // by calendar, until a change
    bool cacheValid = false; // cleared by every change the views or the registry report
    QDate cachedDay;
    QList<CalendarEvent> cachedEvents;
    GSource *sourceDebounce = nullptr;

    void post(std::function<void()> job)
    {
        ThreadHandoff::queue(
            [this](std::function<void()> wrapped) {
                auto *p = new std::function<void()>(std::move(wrapped));
                g_main_context_invoke_full(
                    context, G_PRIORITY_DEFAULT,
                    [](gpointer data) -> gboolean {
                        (*static_cast<std::function<void()> *>(data))();
                        return G_SOURCE_REMOVE;
                    },
                    p, [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
            },
            std::move(job));
    }

    template <typename R> void run(std::function<R()> job, QObject *receiver, std::function<void(R)> done)
    {
        QPointer<QObject> guard(receiver);
        // The backend outlives this thread (its destructor joins it): results for receivers on
        // its thread travel through it.
        QObject *relay = receiver->thread() == q->thread() ? q : nullptr;
        post([job = std::move(job), guard, relay, done = std::move(done)]() mutable {
            ThreadHandoff::deliver(
                relay, guard, [done = std::move(done), result = job()]() mutable { done(std::move(result)); });
        });
    }

    void toGui(std::function<void(EdsCalendarBackend *)> f)
    {
        QPointer<EdsCalendarBackend> self(q);
        ThreadHandoff::invoke(q, [self, f = std::move(f)] {
            if (self)
                f(self.data());
        });
    }

    void log(const QString &line)
    {
        if (options.log)
            options.log(line);
    }

    // A failure that comes again at every fetch is said once, until another one comes.
    void logFailure(const QString &line)
    {
        if (line != std::exchange(lastFailure, line))
            log(line);
    }

    // Runs job on the server thread at its next turn, never from inside the current call.
    void later(std::function<void()> job)
    {
        GSource *idle = g_idle_source_new();
        g_source_set_callback(
            idle,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()> *>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(job)),
            [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
        g_source_attach(idle, context);
        g_source_unref(idle);
    }

    // --- server thread ---

    void start() { ensureRegistry(); }

    // The session bus the calendar library shares with everything else in the process that uses
    // GLib's, taken first so that its end does not end the app: by default the library's
    // connection stops the process when the bus closes.
    bool connectBus()
    {
        if (bus)
            return true;
        GError *error = nullptr;
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            logFailure(QStringLiteral("calendar: no session bus: ") + errorText(error));
            return false;
        }
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        if (g_dbus_connection_is_closed(bus)) {
            // Something in the process still holds the connection to the bus that went, and GLib
            // hands out that one to every user until it is let go: asked again after pauses.
            logFailure(QStringLiteral("calendar: the connection to the former session bus is still held; the "
                                      "calendars are read once it is let go"));
            g_object_unref(std::exchange(bus, nullptr));
            retryLater();
            return false;
        }
        if (std::exchange(retryPauseMs, 0) > 0)
            log(QStringLiteral("calendar: connected to the session bus again"));
        return true;
    }

    void retryLater()
    {
        if (retry || heldForGood)
            return;
        if (retryPauseMs >= kLongestRetryMs) {
            heldForGood = true;
            // Held for good: the desktop settings client the library loads (dconf) keeps the
            // first connection it takes for the life of the process.
            log(QStringLiteral("calendar: the connection to the former session bus stays held; the calendars are "
                               "read again when the app starts next"));
            return;
        }
        retryPauseMs = std::clamp(retryPauseMs * 2, kFirstRetryMs, kLongestRetryMs);
        retry = g_timeout_source_new(guint(retryPauseMs));
        g_source_set_callback(
            retry,
            [](gpointer data) -> gboolean {
                auto *self = static_cast<Private *>(data);
                g_source_unref(std::exchange(self->retry, nullptr));
                self->ensureRegistry();
                if (self->registry)
                    self->toGui([](EdsCalendarBackend *b) { Q_EMIT b->changed(); });
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(retry, context);
    }

    void stopRetry()
    {
        if (retry) {
            g_source_destroy(retry);
            g_source_unref(std::exchange(retry, nullptr));
        }
        retryPauseMs = 0;
        heldForGood = false;
    }

    // The list of calendars lives in its own service; when it goes away the registry object
    // keeps answering from what it last knew. Drop it then, as when the calendar server goes.
    // A bus that closes makes the name vanish too. Watched once the service runs, so its start
    // is not taken for its end.
    void watchRegistry()
    {
        if (registryWatch || !bus)
            return;
        registryWatch = g_bus_watch_name_on_connection(
            bus, kSourcesService, G_BUS_NAME_WATCHER_FLAGS_NONE,
            +[](GDBusConnection *, const gchar *, const gchar *, gpointer data) {
                static_cast<Private *>(data)->registryRuns = true;
            },
            +[](GDBusConnection *, const gchar *, gpointer data) { static_cast<Private *>(data)->registryVanished(); },
            this, nullptr);
    }

    void busClosed()
    {
        if (!bus)
            return;
        log(QStringLiteral("calendar: the session bus went away; the calendars are read again once it is back"));
        busLost = true;
        lastFailure.clear();
        stopRetry();
        if (registryWatch) {
            g_bus_unwatch_name(registryWatch);
            registryWatch = 0;
        }
        registryRuns = false;
        // The views ended with the bus: nothing is sent on the closed connection.
        dropRegistry();
        // Every reference to the closed connection is let go, so the library's next one is new.
        g_object_unref(std::exchange(bus, nullptr));
        toGui([](EdsCalendarBackend *b) { Q_EMIT b->changed(); });
    }

    void busBack()
    {
        // A bus that closed without a word (nothing was watched on it) is let go of first.
        if (bus && g_dbus_connection_is_closed(bus))
            busClosed();
        busLost = false;
        stopRetry();
        if (registry)
            return; // this connection never went
        ensureRegistry();
        toGui([](EdsCalendarBackend *b) { Q_EMIT b->changed(); });
    }

    // Connects to the source registry when not connected; starts its service if need be.
    void ensureRegistry()
    {
        // Nothing more is asked of a closed connection, not even by a fetch that comes before
        // the name watch has said so: the library then holds the closed one and hands it out.
        if (bus && g_dbus_connection_is_closed(bus)) {
            busClosed();
            return;
        }
        if (registry || busLost)
            return;
        if (!connectBus())
            return;
        GError *error = nullptr;
        registry = e_source_registry_new_sync(nullptr, &error);
        if (!registry) {
            logFailure(QStringLiteral("calendar: calendar server unavailable: ") + errorText(error));
            const bool differs = calendars.load() != 0 || taskLists.load() != 0;
            calendars = 0;
            taskLists = 0;
            if (differs)
                toGui([](EdsCalendarBackend *b) { Q_EMIT b->accessChanged(); });
            return;
        }
        for (const char *sig :
            {"source-added", "source-removed", "source-enabled", "source-disabled", "source-changed"})
            g_signal_connect_swapped(
                registry, sig, G_CALLBACK(+[](Private *self) { self->sourcesChangedSoon(); }), this);
        watchRegistry();
        updateWatched();
        recount();
    }

    void updateWatched() { watched = registry && !viewMissing; }

    void dropRegistry()
    {
        clients.clear();
        viewMissing = false;
        parsed.clear();
        cacheValid = false;
        if (registry) {
            g_signal_handlers_disconnect_by_data(registry, this);
            g_object_unref(registry);
            registry = nullptr;
        }
        updateWatched();
    }

    void registryVanished()
    {
        if (bus && g_dbus_connection_is_closed(bus)) {
            // The whole bus went, not only the service; not from inside the watch's own call.
            later([this] { busClosed(); });
            return;
        }
        if (!registry)
            return; // not connected yet, or already dropped
        // A service that never ran (no calendar server on this bus) did not go away.
        if (std::exchange(registryRuns, false))
            log(QStringLiteral("calendar: calendar sources went away; reconnecting"));
        dropRegistry();
        toGui([](EdsCalendarBackend *b) { Q_EMIT b->changed(); });
    }

    QList<Source> sources(const char *extension)
    {
        QList<Source> out;
        if (!registry)
            return out;
        GList *list = e_source_registry_list_enabled(registry, extension);
        for (GList *l = list; l; l = l->next) {
            ESource *s = E_SOURCE(l->data);
            auto *sel = static_cast<ESourceSelectable *>(e_source_get_extension(s, extension));
            if (sel && !e_source_selectable_get_selected(sel))
                continue;
            Source src {QString::fromUtf8(e_source_get_uid(s)), QString::fromUtf8(e_source_get_display_name(s)), {}};
            if (sel) {
                const QString c = QString::fromUtf8(e_source_selectable_get_color(sel));
                if (c.startsWith(QLatin1Char('#')) && c.size() >= 7)
                    src.color = c.left(7).toLower();
            }
            out.append(src);
        }
        g_list_free_full(list, g_object_unref);
        return out;
    }

    void recount()
    {
        const int c = int(sources(E_SOURCE_EXTENSION_CALENDAR).size());
        const int t = int(sources(E_SOURCE_EXTENSION_TASK_LIST).size());
        QStringList own;
        GList *ids = registry ? e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_MAIL_IDENTITY) : nullptr;
        for (GList *l = ids; l; l = l->next) {
            auto *id = static_cast<ESourceMailIdentity *>(
                e_source_get_extension(E_SOURCE(l->data), E_SOURCE_EXTENSION_MAIL_IDENTITY));
            if (const gchar *a = e_source_mail_identity_get_address(id))
                own.append(QString::fromUtf8(a).trimmed().toLower());
            // The identity's aliases are the user's own addresses too.
            if (GHashTable *aliases = e_source_mail_identity_get_aliases_as_hash_table(id)) {
                GHashTableIter it;
                gpointer address = nullptr;
                g_hash_table_iter_init(&it, aliases);
                while (g_hash_table_iter_next(&it, &address, nullptr))
                    if (address)
                        own.append(QString::fromUtf8(static_cast<const gchar *>(address)).trimmed().toLower());
                g_hash_table_unref(aliases);
            }
        }
        g_list_free_full(ids, g_object_unref);
        ownAddresses = own;
        const bool differs = c != calendars.load() || t != taskLists.load();
        calendars = c;
        taskLists = t;
        if (differs)
            toGui([](EdsCalendarBackend *b) { Q_EMIT b->accessChanged(); });
    }

    void sourcesChangedSoon()
    {
        if (sourceDebounce)
            return;
        sourceDebounce = g_timeout_source_new(200);
        g_source_set_callback(
            sourceDebounce,
            [](gpointer data) -> gboolean {
                auto *self = static_cast<Private *>(data);
                g_source_unref(self->sourceDebounce);
                self->sourceDebounce = nullptr;
                self->clients.clear(); // sources may have gone; reconnect on the next call
                self->viewMissing = false;
                self->updateWatched();
                self->cacheValid = false;
                self->parsed.clear();
                self->recount();
                self->toGui([](EdsCalendarBackend *b) { Q_EMIT b->changed(); });
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(sourceDebounce, context);
    }

    void changedSoon()
    {
        cacheValid = false;
        parsed.clear();
        // The server batches view notifications; one refresh per burst is enough.
        if (changeDebounce)
            return;
        changeDebounce = g_timeout_source_new(150);
        g_source_set_callback(
            changeDebounce,
            [](gpointer data) -> gboolean {
                auto *self = static_cast<Private *>(data);
                g_source_unref(self->changeDebounce);
                self->changeDebounce = nullptr;
                self->toGui([](EdsCalendarBackend *b) { Q_EMIT b->changed(); });
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
        g_source_attach(changeDebounce, context);
    }

    ECalClient *client(const QString &uid, ECalClientSourceType type)
    {
        const QString key
            = uid + (type == E_CAL_CLIENT_SOURCE_TYPE_EVENTS ? QStringLiteral("#e") : QStringLiteral("#t"));
        if (auto it = clients.find(key); it != clients.end())
            return it->second.client.get();
        if (!registry)
            return nullptr;
        GRef<ESource> source(e_source_registry_ref_source(registry, uid.toUtf8().constData()));
        if (!source)
            return nullptr;
        GError *error = nullptr;
        // (guint32)-1: a local calendar never reports "connected", and 0 waits forever.
        auto *c = E_CAL_CLIENT(e_cal_client_connect_sync(source.get(), type, guint32(-1), nullptr, &error));
        if (!c) {
            log(QStringLiteral("calendar: cannot open ") + uid + QStringLiteral(": ") + errorText(error));
            return nullptr;
        }
        const QByteArray zoneName = QTimeZone::systemTimeZoneId();
        if (ICalTimezone *zone = i_cal_timezone_get_builtin_timezone(zoneName.constData()))
            e_cal_client_set_default_timezone(c, zone);
        // A server that goes away takes the client and its change view with it: drop both and
        // what was read through them, and let the next fetch connect to the restarted server.
        auto died = +[](Private *self) {
            if (self->bus && g_dbus_connection_is_closed(self->bus))
                return; // the whole bus went: said once, by busClosed()
            self->log(QStringLiteral("calendar: calendar server went away; reconnecting"));
            self->sourcesChangedSoon();
        };
        g_signal_connect_swapped(c, "backend-died", G_CALLBACK(died), this);
        Client entry;
        entry.client.reset(c);
        ECalClientView *view = nullptr;
        if (e_cal_client_get_view_sync(c, "#t", &view, nullptr, &error)) {
            e_cal_client_view_set_flags(view, E_CAL_CLIENT_VIEW_FLAGS_NONE, nullptr);
            for (const char *sig : {"objects-added", "objects-modified", "objects-removed"})
                g_signal_connect_swapped(view, sig, G_CALLBACK(+[](Private *self) { self->changedSoon(); }), this);
            e_cal_client_view_start(view, &error);
            if (error) {
                log(QStringLiteral("calendar: no change view for ") + uid + QStringLiteral(": ") + errorText(error));
                viewMissing = true;
            }
            entry.view.reset(view);
        } else {
            log(QStringLiteral("calendar: no change view for ") + uid + QStringLiteral(": ") + errorText(error));
            viewMissing = true;
        }
        updateWatched();
        auto [it, inserted] = clients.emplace(key, std::move(entry));
        return it->second.client.get();
    }

    // Today's occurrences of one calendar. The whole calendar is read once and expanded here
    // until a view reports a change: the server's own time index can place a moved occurrence
    // at its old time while another program has the calendar open, and one read of every item
    // costs less than asking the server per series.
    QList<CalendarEvent> calendarEvents(const Source &src, const QDateTime &from, const QDateTime &to)
    {
        ECalClient *c = client(src.uid, E_CAL_CLIENT_SOURCE_TYPE_EVENTS);
        if (!c)
            return {};
        auto cached = parsed.find(src.uid);
        if (cached == parsed.end()) {
            QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmora//Today//EN\r\n";
            QSet<QByteArray> zones;
            if (!forEachObject(c, "#t", src, [&](ICalComponent *comp) {
                    icalcomponent_foreach_tzid(
                        native(comp),
                        [](icalparameter *param, void *data) {
                            if (const char *tzid = icalparameter_get_tzid(param))
                                static_cast<QSet<QByteArray> *>(data)->insert(QByteArray(tzid));
                        },
                        &zones);
                    gchar *s = i_cal_component_as_ical_string(comp);
                    text += s;
                    g_free(s);
                }))
                return {};
            for (const QByteArray &tzid : std::as_const(zones)) {
                if (icaltimezone_get_builtin_timezone(tzid.constData())
                    || icaltimezone_get_builtin_timezone_from_tzid(tzid.constData()))
                    continue;
                ICalTimezone *zone = nullptr;
                if (!e_cal_client_get_timezone_sync(c, tzid.constData(), &zone, nullptr, nullptr) || !zone)
                    continue; // an unknown zone reads as local time
                if (ICalComponent *vtz = i_cal_timezone_get_component(zone)) {
                    gchar *s = i_cal_component_as_ical_string(vtz);
                    text += s;
                    g_free(s);
                    g_object_unref(vtz);
                }
            }
            text += "END:VCALENDAR\r\n";
            auto file = IcalFile::parse(text);
            if (!file) {
                log(QStringLiteral("calendar: cannot read ") + src.title + QStringLiteral(": ") + file.error());
                return {};
            }
            if (const int cut = (*file)->cutDescriptions())
                log(QStringLiteral("calendar: kept the first %1 characters of %2 long description(s) in %3")
                        .arg(IcalFile::kMaxNotes)
                        .arg(cut)
                        .arg(src.title));
            cached = parsed.emplace(src.uid, *file).first;
        }
        return cached->second->occurrences(from, to, {src.uid, src.title, src.color, ownAddresses});
    }

    template <typename F> bool forEachObject(ECalClient *c, const QByteArray &sexp, const Source &src, F &&f)
    {
        GSList *comps = nullptr;
        GError *error = nullptr;
        if (!e_cal_client_get_object_list_sync(c, sexp.constData(), &comps, nullptr, &error)) {
            log(QStringLiteral("calendar: cannot read ") + src.title + QStringLiteral(": ") + errorText(error));
            return false;
        }
        for (GSList *l = comps; l; l = l->next)
            f(static_cast<ICalComponent *>(l->data));
        g_slist_free_full(comps, g_object_unref);
        return true;
    }

    QList<CalendarEvent> events(QDate day)
    {
        ensureRegistry();
        // Unchanged since the last answer for this day (the views would have said): reuse it.
        if (cacheValid && cachedDay == day)
            return cachedEvents;
        QList<CalendarEvent> out;
        const QDateTime from = CalendarDay::startOf(day);
        const QDateTime to = CalendarDay::endOf(day);
        // Marked before reading: a change reported meanwhile clears it again.
        cacheValid = true;
        for (const Source &src : sources(E_SOURCE_EXTENSION_CALENDAR))
            out += calendarEvents(src, from, to);
        cachedDay = day;
        cachedEvents = out;
        return out;
    }

    QList<CalendarReminder> reminders()
    {
        ensureRegistry();
        QList<CalendarReminder> out;
        for (const Source &src : sources(E_SOURCE_EXTENSION_TASK_LIST)) {
            ECalClient *c = client(src.uid, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
            if (!c)
                continue;
            GSList *comps = nullptr;
            GError *error = nullptr;
            if (!e_cal_client_get_object_list_sync(c, "(not (is-completed?))", &comps, nullptr, &error)) {
                log(QStringLiteral("reminders: cannot read ") + src.title + QStringLiteral(": ") + errorText(error));
                continue;
            }
            for (GSList *l = comps; l; l = l->next)
                if (auto r = IcalDetail::openTodo(native(static_cast<ICalComponent *>(l->data)), src.uid))
                    out.append(*r);
            g_slist_free_full(comps, g_object_unref);
        }
        return out;
    }

    Result<void> complete(const QString &identifier)
    {
        ensureRegistry();
        const qsizetype slash = identifier.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return Result<void>::failure(QStringLiteral("unknown to-do ") + identifier);
        ECalClient *c = client(identifier.left(slash), E_CAL_CLIENT_SOURCE_TYPE_TASKS);
        if (!c)
            return Result<void>::failure(QStringLiteral("the task list is not available"));
        ICalComponent *comp = nullptr;
        GError *error = nullptr;
        if (!e_cal_client_get_object_sync(
                c, identifier.mid(slash + 1).toUtf8().constData(), nullptr, &comp, nullptr, &error))
            return Result<void>::failure(errorText(error));
        GRef<ICalComponent> owned(comp);
        IcalDetail::markCompleted(native(comp), QDateTime::currentDateTime());
        if (!e_cal_client_modify_object_sync(c, comp, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, &error))
            return Result<void>::failure(errorText(error));
        return {};
    }

    Result<void> add(const QString &title)
    {
        ensureRegistry();
        if (!registry || taskLists.load() <= 0)
            return Result<void>::failure(QStringLiteral("the calendar server has no task list"));
        GRef<ESource> list(e_source_registry_ref_default_task_list(registry));
        if (!list)
            return Result<void>::failure(QStringLiteral("no task list"));
        ECalClient *c = client(QString::fromUtf8(e_source_get_uid(list.get())), E_CAL_CLIENT_SOURCE_TYPE_TASKS);
        if (!c)
            return Result<void>::failure(QStringLiteral("the task list is not available"));
        icalcomponent *todo = IcalDetail::newTodoComponent(
            QUuid::createUuid().toString(QUuid::WithoutBraces), title, QDateTime::currentDateTime());
        char *text = icalcomponent_as_ical_string_r(todo);
        icalcomponent_free(todo);
        GRef<ICalComponent> comp(i_cal_component_new_from_string(text));
        free(text);
        GError *error = nullptr;
        gchar *uid = nullptr;
        if (!comp || !e_cal_client_create_object_sync(c, comp.get(), E_CAL_OPERATION_FLAG_NONE, &uid, nullptr, &error))
            return Result<void>::failure(errorText(error));
        g_free(uid);
        return {};
    }

    void stop()
    {
        stopRetry();
        if (changeDebounce) {
            g_source_destroy(changeDebounce);
            g_source_unref(changeDebounce);
            changeDebounce = nullptr;
        }
        if (sourceDebounce) {
            g_source_destroy(sourceDebounce);
            g_source_unref(sourceDebounce);
            sourceDebounce = nullptr;
        }
        if (registryWatch) {
            g_bus_unwatch_name(registryWatch);
            registryWatch = 0;
        }
        stopViews();
        dropRegistry();
        if (bus)
            g_object_unref(std::exchange(bus, nullptr));
        g_main_loop_quit(loop);
    }

    void stopViews()
    {
        for (auto &[key, c] : clients)
            if (c.view)
                e_cal_client_view_stop(c.view.get(), nullptr);
    }
};

EdsCalendarBackend::EdsCalendarBackend(Options options, QObject *parent)
    : CalendarBackend(parent)
    , d(std::make_unique<Private>())
{
    d->options = std::move(options);
    d->q = this;
    d->context = g_main_context_new();
    d->loop = g_main_loop_new(d->context, FALSE);
    d->thread = std::thread([p = d.get()] {
        pthread_setname_np(pthread_self(), "velmora.eds");
        g_main_context_push_thread_default(p->context);
        p->post([p] { p->start(); });
        g_main_loop_run(p->loop);
        // Let pending unrefs and cancelled calls finish before the context goes.
        while (g_main_context_iteration(p->context, FALSE)) { }
        g_main_context_pop_thread_default(p->context);
    });
}

EdsCalendarBackend::~EdsCalendarBackend()
{
    d->post([p = d.get()] { p->stop(); });
    d->thread.join();
    g_main_loop_unref(d->loop);
    g_main_context_unref(d->context);
}

bool EdsCalendarBackend::isReady() const
{
    return d->calendars.load() >= 0;
}

void EdsCalendarBackend::drain()
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    d->post([&] {
        std::lock_guard lock(m);
        done = true;
        cv.notify_one();
    });
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return done; });
}

CalendarAccess EdsCalendarBackend::eventAccess() const
{
    return d->calendars.load() > 0 ? CalendarAccess::fullAccess : CalendarAccess::notDetermined;
}

bool EdsCalendarBackend::reportsChanges() const
{
    return d->watched.load();
}

CalendarAccess EdsCalendarBackend::reminderAccess() const
{
    return d->taskLists.load() > 0 ? CalendarAccess::fullAccess : CalendarAccess::notDetermined;
}

void EdsCalendarBackend::fetchEvents(QDate day, QObject *context, std::function<void(QList<CalendarEvent>)> done)
{
    auto *p = d.get();
    d->run<QList<CalendarEvent>>([p, day] { return p->events(day); }, context, std::move(done));
}

void EdsCalendarBackend::fetchReminders(QObject *context, std::function<void(QList<CalendarReminder>)> done)
{
    auto *p = d.get();
    d->run<QList<CalendarReminder>>([p] { return p->reminders(); }, context, std::move(done));
}

void EdsCalendarBackend::completeReminder(
    const QString &identifier, QObject *context, std::function<void(Result<void>)> done)
{
    auto *p = d.get();
    d->run<Result<void>>([p, identifier] { return p->complete(identifier); }, context, std::move(done));
}

void EdsCalendarBackend::reconnect()
{
    d->post([p = d.get()] { p->busBack(); });
}

void EdsCalendarBackend::addReminder(const QString &title, QObject *context, std::function<void(Result<void>)> done)
{
    auto *p = d.get();
    d->run<Result<void>>([p, title] { return p->add(title); }, context, std::move(done));
}
