// libical first: its headers must not see Qt's keyword macros.
#include <libical/ical.h>

#include "platform/calendar/ical_detail.h"

#include <QHash>
#include <QSet>

#include <cstdlib>
#include <cstring>

namespace {

struct CompFree
{
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using CompPtr = std::unique_ptr<icalcomponent, CompFree>;

// Invitation mails can carry megabytes of HTML; the notes line needs far less.
constexpr qsizetype kMaxNotes = IcalFile::kMaxNotes;
// A rule that yields more than this many occurrences before today is cut off.
constexpr int kMaxIterations = 200000;
// Occurrences one event may give for one day (a rule by the minute, a long list of dates).
constexpr int kMaxPerDay = 96;

QString str(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

std::optional<QString> optionalText(icalcomponent *c, icalproperty_kind kind)
{
    icalproperty *p = icalcomponent_get_first_property(c, kind);
    if (!p)
        return std::nullopt;
    const char *v = icalproperty_get_value_as_string(p);
    if (!v)
        return std::nullopt;
    // The value as string keeps the escapes of the file; the typed getters unescape.
    switch (kind) {
    case ICAL_SUMMARY_PROPERTY:
        return str(icalproperty_get_summary(p));
    case ICAL_LOCATION_PROPERTY:
        return str(icalproperty_get_location(p));
    case ICAL_DESCRIPTION_PROPERTY:
        return str(icalproperty_get_description(p));
    default:
        return str(v);
    }
}

// A moment of the file: a whole local day, or an instant. Times without a zone (floating, or a
// zone nobody knows) are read as local wall-clock times.
struct When
{
    bool valid = false;
    bool isDate = false;
    QDate date;
    QDateTime instant;

    // Identifies the occurrence an exception or a moved occurrence refers to.
    [[nodiscard]] qint64 key() const
    {
        return isDate ? (qint64(1) << 62) + date.toJulianDay() : instant.toSecsSinceEpoch();
    }
};

When toWhen(icaltimetype t)
{
    When w;
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return w;
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return w;
    w.valid = true;
    w.date = date;
    if (t.is_date) {
        w.isDate = true;
        return w;
    }
    if (t.zone) {
        // Reads t in its own zone; libical does not convert between zones here.
        const time_t secs = icaltime_as_timet_with_zone(t, t.zone);
        w.instant = QDateTime::fromSecsSinceEpoch(qint64(secs), Qt::UTC);
    } else {
        w.instant = QDateTime(date, QTime(t.hour, t.minute, t.second), Qt::LocalTime);
    }
    return w;
}

When propertyWhen(icalproperty *p, icalcomponent *owner)
{
    // Resolves the TZID parameter; icalcomponent_get_recurrenceid() would drop it.
    return toWhen(icalproperty_get_datetime_with_component(p, owner));
}

QString normalisedColor(QString c)
{
    c = c.trimmed();
    if (c.startsWith(QLatin1Char('#')) && (c.size() == 7 || c.size() == 9)) {
        bool ok = false;
        c.mid(1, 6).toUInt(&ok, 16);
        if (ok)
            return c.left(7).toLower();
    }
    return {};
}

bool isCancelled(icalcomponent *c)
{
    return icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED;
}

bool declinedByUser(icalcomponent *c, const QStringList &own)
{
    if (own.isEmpty())
        return false;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_ATTENDEE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_ATTENDEE_PROPERTY)) {
        QString address = str(icalproperty_get_attendee(p)).trimmed().toLower();
        if (address.startsWith(QLatin1String("mailto:")))
            address = address.mid(7);
        if (!own.contains(address))
            continue;
        icalparameter *ps = icalproperty_get_first_parameter(p, ICAL_PARTSTAT_PARAMETER);
        if (ps && icalparameter_get_partstat(ps) == ICAL_PARTSTAT_DECLINED)
            return true;
    }
    return false;
}

struct Span
{
    When start;
    qint64 seconds = 0; // timed length
    int days = 1; // all-day length
};

// Start and length of an item; an item without an end lasts a day (all-day) or no time.
std::optional<Span> spanOf(icalcomponent *c)
{
    Span s;
    s.start = toWhen(icalcomponent_get_dtstart(c));
    if (!s.start.valid)
        return std::nullopt;
    const bool hasEnd = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)
        || icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
    When end = hasEnd ? toWhen(icalcomponent_get_dtend(c)) : When {};
    if (s.start.isDate) {
        s.days = end.valid ? qMax(1, int(s.start.date.daysTo(end.date))) : 1;
    } else if (end.valid && !end.isDate) {
        s.seconds = qMax<qint64>(0, s.start.instant.secsTo(end.instant));
    }
    return s;
}

struct Window
{
    QDateTime from;
    QDateTime to;
    QDate firstDay;
    QDate lastDay;
};

bool overlaps(const When &start, const Span &span, const Window &w)
{
    if (start.isDate) {
        const QDate last = start.date.addDays(span.days - 1);
        return start.date <= w.lastDay && last >= w.firstDay;
    }
    const QDateTime end = start.instant.addSecs(span.seconds);
    if (span.seconds == 0)
        return start.instant >= w.from && start.instant < w.to;
    return start.instant < w.to && end > w.from;
}

// True when the occurrence already lies past the window, so later ones do too.
bool pastWindow(const When &start, const Window &w)
{
    return start.isDate ? start.date > w.lastDay : start.instant >= w.to;
}

CalendarEvent makeEvent(icalcomponent *c, const When &start, const Span &span, const IcalFile::Context &ctx)
{
    CalendarEvent e;
    e.identifier = ctx.calendarId + QLatin1Char('/') + str(icalcomponent_get_uid(c));
    e.title = optionalText(c, ICAL_SUMMARY_PROPERTY);
    e.isAllDay = start.isDate;
    if (start.isDate) {
        e.start = start.date.startOfDay();
        e.end = start.date.addDays(span.days).startOfDay();
    } else {
        e.start = start.instant.toLocalTime();
        e.end = e.start.addSecs(span.seconds);
    }
    e.calendarTitle = ctx.calendarTitle;
    e.calendarColor = ctx.calendarColor;
    e.location = optionalText(c, ICAL_LOCATION_PROPERTY);
    e.notes = optionalText(c, ICAL_DESCRIPTION_PROPERTY);
    if (icalproperty *u = icalcomponent_get_first_property(c, ICAL_URL_PROPERTY))
        e.url = QUrl(str(icalproperty_get_url(u)).trimmed());
    e.declined = declinedByUser(c, ctx.ownAddresses);
    return e;
}

template <typename F> void forEachCalendar(icalcomponent *root, F &&f)
{
    if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
        f(root);
        return;
    }
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        f(c);
}

template <typename F> void forEachChild(icalcomponent *root, icalcomponent_kind kind, F &&f)
{
    forEachCalendar(root, [&](icalcomponent *cal) {
        for (icalcomponent *c = icalcomponent_get_first_component(cal, kind); c;
             c = icalcomponent_get_next_component(cal, kind))
            f(c);
    });
}

// Embedded definitions of well-known zones make libical build a transition table per file;
// the shared built-in zone gives the same times at a fraction of the cost.
void dropKnownTimezones(icalcomponent *root)
{
    forEachCalendar(root, [](icalcomponent *cal) {
        QList<icalcomponent *> known;
        for (icalcomponent *tz = icalcomponent_get_first_component(cal, ICAL_VTIMEZONE_COMPONENT); tz;
             tz = icalcomponent_get_next_component(cal, ICAL_VTIMEZONE_COMPONENT)) {
            icalproperty *p = icalcomponent_get_first_property(tz, ICAL_TZID_PROPERTY);
            const char *tzid = p ? icalproperty_get_tzid(p) : nullptr;
            if (tzid && (icaltimezone_get_builtin_timezone(tzid) || icaltimezone_get_builtin_timezone_from_tzid(tzid)))
                known.append(tz);
        }
        for (icalcomponent *tz : known) {
            icalcomponent_remove_component(cal, tz);
            icalcomponent_free(tz);
        }
    });
}

CompPtr parseText(const QByteArray &text)
{
    if (!text.contains("BEGIN:VCALENDAR"))
        return nullptr;
    CompPtr root(icalparser_parse_string(text.constData()));
    if (!root)
        return nullptr;
    const auto kind = icalcomponent_isa(root.get());
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT)
        return nullptr;
    if (kind == ICAL_XROOT_COMPONENT && !icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT))
        return nullptr;
    return root;
}

QString calendarProperty(icalcomponent *root, const char *name)
{
    QString found;
    forEachCalendar(root, [&](icalcomponent *cal) {
        if (!found.isEmpty())
            return;
        for (icalproperty *p = icalcomponent_get_first_property(cal, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(cal, ICAL_ANY_PROPERTY)) {
            const char *n = icalproperty_get_property_name(p);
            if (n && qstricmp(n, name) == 0) {
                found = str(icalproperty_get_value_as_string(p)).trimmed();
                return;
            }
        }
    });
    return found;
}

icaltimetype utcTime(const QDateTime &t)
{
    return icaltime_from_timet_with_zone(time_t(t.toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
}

void replaceProperty(icalcomponent *c, icalproperty_kind kind, icalproperty *p)
{
    while (icalproperty *old = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, old);
        icalproperty_free(old);
    }
    icalcomponent_add_property(c, p);
}

// Cuts every event description beyond the notes cap once, at reading, so the notes line and
// the meeting-link search see the same kept text. Returns how many were cut.
int cutLongDescriptions(icalcomponent *root)
{
    int cut = 0;
    forEachChild(root, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
        icalproperty *p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY);
        const char *raw = p ? icalproperty_get_description(p) : nullptr;
        // UTF-8 never has fewer bytes than UTF-16 has units: most descriptions need no decoding.
        if (!raw || qsizetype(std::strlen(raw)) <= kMaxNotes)
            return;
        QString text = QString::fromUtf8(raw);
        if (text.size() <= kMaxNotes)
            return;
        qsizetype keep = kMaxNotes;
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
        icalproperty_set_description(p, text.toUtf8().constData());
        ++cut;
    });
    return cut;
}

QByteArray serialise(icalcomponent *root)
{
    char *s = icalcomponent_as_ical_string_r(root);
    QByteArray out(s ? s : "");
    std::free(s);
    return out;
}

} // namespace

struct IcalFile::Data
{
    CompPtr root;
    int cutDescriptions = 0;
};

IcalFile::IcalFile(std::unique_ptr<Data> data)
    : d(std::move(data))
{ }

IcalFile::~IcalFile() = default;

Result<std::shared_ptr<IcalFile>> IcalFile::parse(const QByteArray &text)
{
    CompPtr root = parseText(text);
    if (!root)
        return Result<std::shared_ptr<IcalFile>>::failure(QStringLiteral("no calendar in the file"));
    dropKnownTimezones(root.get());
    auto data = std::make_unique<Data>();
    data->cutDescriptions = cutLongDescriptions(root.get());
    data->root = std::move(root);
    return std::shared_ptr<IcalFile>(new IcalFile(std::move(data)));
}

QList<CalendarEvent> IcalFile::occurrences(const QDateTime &from, const QDateTime &to, const Context &ctx) const
{
    // Compared in UTC: comparing local times converts on every comparison.
    const Window w {from.toUTC(), to.toUTC(), from.toLocalTime().date(), to.addMSecs(-1).toLocalTime().date()};
    QList<CalendarEvent> out;

    // Moved or changed occurrences, by UID and the original start they replace.
    QHash<QString, QSet<qint64>> overridden;
    QList<icalcomponent *> masters;
    QList<icalcomponent *> overrides;
    forEachChild(d->root.get(), ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
        const char *uid = icalcomponent_get_uid(c);
        if (!uid || !*uid)
            return;
        if (icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            const When at = propertyWhen(rid, c);
            if (at.valid)
                overridden[str(uid)].insert(at.key());
            overrides.append(c);
        } else {
            masters.append(c);
        }
    });

    for (icalcomponent *c : std::as_const(masters)) {
        const auto span = spanOf(c);
        if (!span)
            continue;
        const QSet<qint64> skip = overridden.value(str(icalcomponent_get_uid(c)));
        // libical keeps one property cursor per component, and building an event moves it
        // (URL, attendees): read the dates first, then expand.
        QSet<qint64> excluded;
        QSet<QDate> excludedDays;
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            const When x = propertyWhen(p, c);
            if (!x.valid)
                continue;
            excluded.insert(x.key());
            if (x.isDate)
                excludedDays.insert(x.date);
        }
        QList<When> extraDates;
        for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rd = icalproperty_get_rdate(p);
            extraDates.append(icaltime_is_null_time(rd.time) ? toWhen(rd.period.start) : propertyWhen(p, c));
        }
        QHash<QDate, int> perDay;
        auto consider = [&](const When &start) {
            if (!start.valid)
                return;
            if ((!skip.isEmpty() || !excluded.isEmpty())
                && (skip.contains(start.key()) || excluded.contains(start.key())))
                return;
            if (!start.isDate && excludedDays.contains(start.instant.toLocalTime().date()))
                return;
            if (!overlaps(start, *span, w))
                return;
            int &count = perDay[start.isDate ? start.date : start.instant.toLocalTime().date()];
            if (count >= kMaxPerDay)
                return;
            ++count;
            out.append(makeEvent(c, start, *span, ctx));
        };

        icalproperty *rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        if (!rrule) {
            consider(span->start);
        } else {
            const icaltimetype dtstart = icalcomponent_get_dtstart(c);
            const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
            icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart);
            // Long-running series: start near the window rather than at the first occurrence.
            // Rules with a count must be walked from the start to count right.
            if (it && rule.count == 0 && !dtstart.is_date && span->start.valid && !span->start.isDate) {
                const qint64 jumpTo = w.from.toSecsSinceEpoch() - span->seconds - 2 * 86400;
                if (jumpTo > span->start.instant.toSecsSinceEpoch()) {
                    const icaltimetype at
                        = icaltime_from_timet_with_zone(time_t(jumpTo), 0, const_cast<icaltimezone *>(dtstart.zone));
                    if (!icalrecur_iterator_set_start(it, at)) {
                        icalrecur_iterator_free(it);
                        it = icalrecur_iterator_new(rule, dtstart);
                    }
                }
            }
            if (!it) {
                consider(span->start); // an unreadable rule still shows the first occurrence
            } else {
                for (int i = 0; i < kMaxIterations; ++i) {
                    const icaltimetype next = icalrecur_iterator_next(it);
                    if (icaltime_is_null_time(next))
                        break;
                    const When start = toWhen(next);
                    if (!start.valid || pastWindow(start, w))
                        break;
                    consider(start);
                }
                icalrecur_iterator_free(it);
            }
        }
        for (const When &start : std::as_const(extraDates))
            consider(start);
    }

    for (icalcomponent *c : std::as_const(overrides)) {
        if (isCancelled(c))
            continue;
        const auto span = spanOf(c);
        if (span && overlaps(span->start, *span, w))
            out.append(makeEvent(c, span->start, *span, ctx));
    }
    return out;
}

QList<CalendarReminder> IcalFile::openTodos(const QString &calendarId) const
{
    QList<CalendarReminder> out;
    forEachChild(d->root.get(), ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
        if (auto r = IcalDetail::openTodo(c, calendarId))
            out.append(*r);
    });
    return out;
}

bool IcalFile::hasEvents() const
{
    bool any = false;
    forEachChild(d->root.get(), ICAL_VEVENT_COMPONENT, [&](icalcomponent *) { any = true; });
    return any;
}

bool IcalFile::hasTodos() const
{
    bool any = false;
    forEachChild(d->root.get(), ICAL_VTODO_COMPONENT, [&](icalcomponent *) { any = true; });
    return any;
}

QStringList IcalFile::todoUids() const
{
    QStringList uids;
    forEachChild(d->root.get(), ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
        if (const char *uid = icalcomponent_get_uid(c))
            uids.append(str(uid));
    });
    return uids;
}

int IcalFile::cutDescriptions() const
{
    return d->cutDescriptions;
}

QString IcalFile::calendarName() const
{
    return calendarProperty(d->root.get(), "X-WR-CALNAME");
}

QString IcalFile::calendarColor() const
{
    QString c = normalisedColor(calendarProperty(d->root.get(), "X-APPLE-CALENDAR-COLOR"));
    if (c.isEmpty())
        c = normalisedColor(calendarProperty(d->root.get(), "COLOR"));
    return c;
}

Result<QByteArray> IcalFile::completeTodo(const QByteArray &text, const QString &uid, const QDateTime &now)
{
    CompPtr root = parseText(text);
    if (!root)
        return Result<QByteArray>::failure(QStringLiteral("the file holds no calendar"));
    // Only a file read whole is written back: libical keeps what it could not read as
    // X-LIC-ERROR lines, drops the unreadable properties, and puts the parts of a file with an
    // unbalanced END side by side under an XROOT that no reader takes back.
    const bool xroot = icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT;
    bool whole = icalcomponent_count_errors(root.get()) == 0;
    if (xroot)
        for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT))
            whole = whole && icalcomponent_isa(c) == ICAL_VCALENDAR_COMPONENT;
    if (!whole)
        return Result<QByteArray>::failure(
            QStringLiteral("the file has lines that can't be read; it is left as it is"));
    icalcomponent *todo = nullptr;
    const QByteArray wanted = uid.toUtf8();
    forEachChild(root.get(), ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
        const char *u = icalcomponent_get_uid(c);
        if (!todo && u && wanted == u && !icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
            todo = c;
    });
    if (!todo)
        return Result<QByteArray>::failure(QStringLiteral("no to-do ") + uid + QStringLiteral(" in the file"));
    IcalDetail::markCompleted(todo, now);
    if (!xroot)
        return serialise(root.get());
    // Several calendars in one file are written back one after the other, as they were.
    QByteArray out;
    for (icalcomponent *c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
        out += serialise(c);
    return out;
}

QByteArray IcalFile::newTodo(const QString &uid, const QString &title, const QDateTime &now)
{
    CompPtr cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Velmora//Today//EN"));
    icalcomponent_add_component(cal.get(), IcalDetail::newTodoComponent(uid, title, now));
    return serialise(cal.get());
}

namespace IcalDetail {

std::optional<CalendarReminder> openTodo(icalcomponent *c, const QString &calendarId)
{
    const char *uid = icalcomponent_get_uid(c);
    if (!uid || !*uid || icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
        return std::nullopt;
    const auto status = icalcomponent_get_status(c);
    if (status == ICAL_STATUS_COMPLETED || status == ICAL_STATUS_CANCELLED
        || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY))
        return std::nullopt;
    CalendarReminder r;
    r.identifier = calendarId + QLatin1Char('/') + str(uid);
    r.title = optionalText(c, ICAL_SUMMARY_PROPERTY);
    if (icalproperty *due = icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY)) {
        const When w = propertyWhen(due, c);
        if (w.valid) {
            r.dueHasTime = !w.isDate;
            r.due = w.isDate ? w.date.startOfDay() : w.instant.toLocalTime();
        }
    }
    return r;
}

icalcomponent *newTodoComponent(const QString &uid, const QString &title, const QDateTime &now)
{
    const icaltimetype t = utcTime(now);
    icalcomponent *todo = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(todo, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_dtstamp(t));
    icalcomponent_add_property(todo, icalproperty_new_created(t));
    icalcomponent_add_property(todo, icalproperty_new_summary(title.toUtf8().constData()));
    icalcomponent_add_property(todo, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    return todo;
}

void markCompleted(icalcomponent *todo, const QDateTime &now)
{
    const icaltimetype t = utcTime(now);
    icalcomponent_set_status(todo, ICAL_STATUS_COMPLETED);
    replaceProperty(todo, ICAL_COMPLETED_PROPERTY, icalproperty_new_completed(t));
    replaceProperty(todo, ICAL_PERCENTCOMPLETE_PROPERTY, icalproperty_new_percentcomplete(100));
    replaceProperty(todo, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(t));
    replaceProperty(todo, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(t));
}

} // namespace IcalDetail
