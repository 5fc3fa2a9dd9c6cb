// libical first: its headers must not see Qt's keyword macros.
#include <libical/ical.h>

#include "platform/calendar/ical_detail.h"

#include <QHash>
#include <QSet>

#include <algorithm>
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
// Occurrences one event may give for one day (a rule by the minute, a long list of dates).
constexpr int kMaxPerDay = 96;
// Work on repeat rules, in steps: a step is one period of a rule's frequency that libical walks
// through, whether it yields an occurrence or not (a rule by the second that picks one month
// walks every second in between). Bounded per event and per expansion of a file over a window.
constexpr qint64 kMaxStepsPerEvent = 20000;
constexpr qint64 kMaxStepsPerWindow = 100000;
// An occurrence handed out costs as much as this many steps (an event is built for it).
constexpr qint64 kStepsPerOccurrence = 10;
// libical is never asked to walk further than this many steps in one go, so that its own
// walk is counted too.
constexpr qint64 kStepsPerChunk = 5000;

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
    Window(const QDateTime &start, const QDateTime &end)
        : from(start.toUTC())
        , to(end.toUTC())
        , firstDay(start.toLocalTime().date())
        , lastDay(end.addMSecs(-1).toLocalTime().date())
    {
        // Local midnights from the day before to the day after: finding the local day of an
        // instant near the window needs no time-zone lookup then (thousands of occurrences).
        for (QDate d = firstDay.addDays(-1); d <= lastDay.addDays(2) && dayStarts.size() < 400; d = d.addDays(1))
            dayStarts.append(d.startOfDay().toSecsSinceEpoch());
    }

    [[nodiscard]] QDate localDay(const QDateTime &instant) const
    {
        const qint64 secs = instant.toSecsSinceEpoch();
        const auto after = std::upper_bound(dayStarts.cbegin(), dayStarts.cend(), secs);
        if (after == dayStarts.cbegin() || after == dayStarts.cend())
            return instant.toLocalTime().date();
        return firstDay.addDays(-1 + (after - dayStarts.cbegin() - 1));
    }

    QDateTime from;
    QDateTime to;
    QDate firstDay;
    QDate lastDay;
    QList<qint64> dayStarts;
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

// Seconds since the epoch of a moment of the file (a whole day from its local start).
qint64 secondsOf(const When &w)
{
    return w.isDate ? w.date.startOfDay().toSecsSinceEpoch() : w.instant.toSecsSinceEpoch();
}

// The moment `secs` as a time of the same kind as `like`: in its zone, as a floating local time,
// or as the local date.
icaltimetype timeLike(qint64 secs, const icaltimetype &like)
{
    if (like.is_date || !like.zone) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(secs).toLocalTime();
        icaltimetype t = icaltime_null_time();
        t.year = local.date().year();
        t.month = local.date().month();
        t.day = local.date().day();
        if (like.is_date) {
            t.is_date = 1;
        } else {
            t.hour = local.time().hour();
            t.minute = local.time().minute();
            t.second = local.time().second();
        }
        return t;
    }
    return icaltime_from_timet_with_zone(time_t(secs), 0, const_cast<icaltimezone *>(like.zone));
}

// Seconds in one period of the frequency (months and years at their longest).
qint64 periodSeconds(icalrecurrencetype_frequency freq)
{
    switch (freq) {
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    case ICAL_MINUTELY_RECURRENCE:
        return 60;
    case ICAL_HOURLY_RECURRENCE:
        return 3600;
    case ICAL_DAILY_RECURRENCE:
        return 86400;
    case ICAL_WEEKLY_RECURRENCE:
        return 7 * 86400;
    case ICAL_MONTHLY_RECURRENCE:
        return 31 * 86400;
    case ICAL_YEARLY_RECURRENCE:
        return 366 * 86400;
    default:
        return 0;
    }
}

// The wall-clock time as seconds from a fixed day (icaltime_as_timet gives up before 1970).
qint64 wallSeconds(const icaltimetype &t)
{
    return QDate(t.year, t.month, t.day).toJulianDay() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

bool subDaily(icalrecurrencetype_frequency freq)
{
    return freq == ICAL_SECONDLY_RECURRENCE || freq == ICAL_MINUTELY_RECURRENCE || freq == ICAL_HOURLY_RECURRENCE;
}

int entries(const short *list, int max)
{
    int n = 0;
    while (n < max && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

// More occurrences than the rule can give from its start to `end`: each period yields at most
// one occurrence per combination of its BY lists (a weekday at most 5 times a month and 53 times
// a year, a day of the month in each of 12 months, a week number 7 days), and no two
// occurrences share a second (or, for dates, a day).
double occurrencesBound(const icalrecurrencetype &rule, qint64 start, qint64 end, bool dates)
{
    const double span = double(std::max<qint64>(0, end - start));
    const double interval = std::max<short>(1, rule.interval);
    // Short days (clock changes) make more days than whole 24 hours: one in a hundred covers them.
    double periods = span / double(periodSeconds(rule.freq)) / interval * 1.01 + 2;
    if (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE)
        periods = span / (rule.freq == ICAL_MONTHLY_RECURRENCE ? 28.0 : 365.0) / 86400 / interval * 1.01 + 2;
    double each = 1;
    const auto times = [&](int n, double factor) {
        if (n > 0)
            each *= n * factor;
    };
    times(entries(rule.by_second, ICAL_BY_SECOND_SIZE), 1);
    times(entries(rule.by_minute, ICAL_BY_MINUTE_SIZE), 1);
    times(entries(rule.by_hour, ICAL_BY_HOUR_SIZE), 1);
    times(entries(rule.by_day, ICAL_BY_DAY_SIZE),
        rule.freq == ICAL_YEARLY_RECURRENCE        ? 53
            : rule.freq == ICAL_MONTHLY_RECURRENCE ? 5
                                                   : 1);
    times(entries(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE), rule.freq == ICAL_YEARLY_RECURRENCE ? 12 : 1);
    times(entries(rule.by_year_day, ICAL_BY_YEARDAY_SIZE), 1);
    times(entries(rule.by_week_no, ICAL_BY_WEEKNO_SIZE), 7);
    times(entries(rule.by_month, ICAL_BY_MONTH_SIZE), 1);
    return std::min(periods * each, (dates ? span / 86400 * 1.01 : span) + 2);
}

// An iterator over the rule whose first occurrence is the first one at or after `at`, as far as
// libical can tell; some earlier ones may come first. libical's own jump misplaces the
// occurrences of rules by the second, minute or hour (an interval of 5 hours starts over at
// the jump), so those start from a later start time on their own grid.
icalrecur_iterator *iteratorFrom(const icalrecurrencetype &rule, icaltimetype dtstart, qint64 at, qint64 start)
{
    if (at <= start)
        return icalrecur_iterator_new(rule, dtstart);
    if (subDaily(rule.freq)) {
        if (dtstart.is_date)
            return icalrecur_iterator_new(rule, dtstart);
        // Whole periods between the two, counted on the wall clock as libical counts them.
        const qint64 wall = wallSeconds(timeLike(at, dtstart)) - wallSeconds(dtstart);
        const qint64 period = periodSeconds(rule.freq) * std::max<short>(1, rule.interval);
        const qint64 shift = std::max<qint64>(0, wall / period) * period;
        icaltime_adjust(&dtstart, int(shift / 86400), 0, 0, int(shift % 86400));
        return icalrecur_iterator_new(rule, dtstart);
    }
    icalrecur_iterator *it = icalrecur_iterator_new(rule, dtstart);
    if (it && !icalrecur_iterator_set_start(it, timeLike(at, dtstart))) {
        icalrecur_iterator_free(it);
        it = icalrecur_iterator_new(rule, dtstart);
    }
    return it;
}

// Where following the rule can stop: nothing past the window is needed, and a rule that ends
// earlier ends earlier.
qint64 ruleEnd(const icalrecurrencetype &rule, const Window &w)
{
    qint64 end = w.to.toSecsSinceEpoch() + 86400;
    if (!icaltime_is_null_time(rule.until)) {
        const When until = toWhen(rule.until);
        if (until.valid)
            end = std::min(end, secondsOf(until) + (until.isDate ? 86399 : 0)); // UNTIL is inclusive
    }
    return end;
}

// The rule's count when it must be counted from the start, else 0. A count that the rule cannot
// reach before `end` is no limit: such a rule starts near the window like one without a count.
qint64 countToFollow(const icalrecurrencetype &rule, qint64 start, qint64 end, bool dates)
{
    const qint64 count = rule.count;
    if (count > 0 && double(count) > occurrencesBound(rule, start, end, dates))
        return 0;
    return count;
}

// How long before the window an occurrence may start and still reach into it. Rules by the day
// or longer start two days earlier still, which costs them a step or two.
qint64 leadBefore(const icalrecurrencetype &rule, const Span &span, qint64 period)
{
    const qint64 length = span.start.isDate ? qint64(span.days) * 86400 : span.seconds;
    return length + (subDaily(rule.freq) ? period : 2 * 86400);
}

// One rule's walk over its occurrences, chunk by chunk, within the event's and the file's step
// budgets.
struct RuleWalk
{
    enum class Chunk { more, done, outOfBudget };

    const Window &w;
    qint64 period;
    qint64 count; // occurrences counted from the start; 0 when they are not counted
    qint64 &fileSteps;
    qint64 seen = 0;
    qint64 eventSteps = 0;

    bool spend(qint64 n)
    {
        fileSteps -= n;
        eventSteps += n;
        return fileSteps > 0 && eventSteps < kMaxStepsPerEvent;
    }

    // Hands the occurrences `it` gives from `at` on to `consider`, up to `chunkEnd`. `next` is
    // where the following chunk starts: past a day `consider` says is full.
    template <typename Consider>
    Chunk walk(icalrecur_iterator *it, qint64 at, qint64 chunkEnd, qint64 &next, Consider &consider)
    {
        qint64 last = at;
        bool withinBudget = true;
        for (;;) {
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t)) {
                withinBudget = spend(std::max<qint64>(1, (chunkEnd - last) / period));
                break;
            }
            const When when = toWhen(t);
            if (!when.valid)
                return Chunk::done;
            const qint64 secs = secondsOf(when);
            withinBudget = spend(std::max<qint64>(1, (secs - last) / period));
            last = std::max(last, secs);
            if (secs >= at) {
                if ((count > 0 && ++seen > count) || pastWindow(when, w))
                    return Chunk::done;
                // A full day moves on to the next one, unless occurrences are being counted.
                if (consider(when) && count == 0) {
                    const QDate day = when.isDate ? when.date : w.localDay(when.instant);
                    next = day.addDays(1).startOfDay().toSecsSinceEpoch();
                    break;
                }
            }
            if (!withinBudget)
                break;
        }
        return withinBudget ? Chunk::more : Chunk::outOfBudget;
    }
};

// Hands the rule's occurrences that may touch the window to `consider` (which says when their
// day is full), within the event's and the file's step budgets. False when a budget ran out
// before the window was covered.
template <typename Consider>
bool expandRule(icalrecurrencetype rule, const icaltimetype &dtstart, const Span &span, const Window &w,
    qint64 &fileSteps, Consider &&consider)
{
    const qint64 period = periodSeconds(rule.freq) * std::max<short>(1, rule.interval);
    const qint64 start = secondsOf(span.start);
    if (period <= 0) {
        consider(span.start); // an unreadable rule still shows the first occurrence
        return true;
    }
    const qint64 end = ruleEnd(rule, w);
    const qint64 count = countToFollow(rule, start, end, dtstart.is_date);
    rule.count = 0;
    qint64 at = count == 0 ? std::max(start, w.from.toSecsSinceEpoch() - leadBefore(rule, span, period)) : start;
    if (fileSteps <= 0)
        return false;
    RuleWalk walk {w, period, count, fileSteps};
    while (at < end) {
        const qint64 chunkEnd = std::min(end, at + kStepsPerChunk * period);
        icalrecurrencetype chunk = rule;
        chunk.until = timeLike(chunkEnd, dtstart);
        icalrecur_iterator *it = iteratorFrom(chunk, dtstart, at, start);
        if (!it) {
            if (at == start)
                consider(span.start);
            return true;
        }
        qint64 next = chunkEnd + 1;
        const RuleWalk::Chunk outcome = walk.walk(it, at, chunkEnd, next, consider);
        icalrecur_iterator_free(it);
        if (outcome == RuleWalk::Chunk::done)
            return true;
        if (outcome == RuleWalk::Chunk::outOfBudget)
            return false;
        at = next;
    }
    return true;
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

namespace {

// The events of a calendar: series and single events, and the occurrences moved or changed,
// with the original starts they replace by UID.
struct EventComponents
{
    QHash<QString, QSet<qint64>> overridden;
    QList<icalcomponent *> masters;
    QList<icalcomponent *> overrides;
};

EventComponents eventComponents(icalcomponent *root)
{
    EventComponents e;
    forEachChild(root, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
        const char *uid = icalcomponent_get_uid(c);
        if (!uid || !*uid)
            return;
        if (icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
            const When at = propertyWhen(rid, c);
            if (at.valid)
                e.overridden[str(uid)].insert(at.key());
            e.overrides.append(c);
        } else {
            e.masters.append(c);
        }
    });
    return e;
}

// A series' excluded starts and days, and its extra dates.
struct SeriesDates
{
    QSet<qint64> excluded;
    QSet<QDate> excludedDays;
    QList<When> extraDates;
};

SeriesDates seriesDates(icalcomponent *c)
{
    SeriesDates d;
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        const When x = propertyWhen(p, c);
        if (!x.valid)
            continue;
        d.excluded.insert(x.key());
        if (x.isDate)
            d.excludedDays.insert(x.date);
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype rd = icalproperty_get_rdate(p);
        d.extraDates.append(icaltime_is_null_time(rd.time) ? toWhen(rd.period.start) : propertyWhen(p, c));
    }
    return d;
}

} // namespace

QList<CalendarEvent> IcalFile::occurrences(
    const QDateTime &from, const QDateTime &to, const Context &ctx, int *cutEvents) const
{
    // Compared in UTC: comparing local times converts on every comparison.
    const Window w(from, to);
    QList<CalendarEvent> out;
    qint64 steps = kMaxStepsPerWindow;
    int cutRules = 0;

    const EventComponents components = eventComponents(d->root.get());
    const auto &overridden = components.overridden;

    for (icalcomponent *c : std::as_const(components.masters)) {
        const auto span = spanOf(c);
        if (!span)
            continue;
        const QSet<qint64> skip = overridden.value(str(icalcomponent_get_uid(c)));
        // libical keeps one property cursor per component, and building an event moves it
        // (URL, attendees): read the dates first, then expand.
        const SeriesDates dates = seriesDates(c);
        const auto &excluded = dates.excluded;
        const auto &excludedDays = dates.excludedDays;
        QHash<QDate, int> perDay;
        // Whether the occurrence's day is full after it.
        auto consider = [&](const When &start) {
            if (!start.valid)
                return false;
            if ((!skip.isEmpty() || !excluded.isEmpty())
                && (skip.contains(start.key()) || excluded.contains(start.key())))
                return false;
            if (!start.isDate && excludedDays.contains(w.localDay(start.instant)))
                return false;
            if (!overlaps(start, *span, w))
                return false;
            int &count = perDay[start.isDate ? start.date : w.localDay(start.instant)];
            if (count >= kMaxPerDay)
                return true;
            ++count;
            out.append(makeEvent(c, start, *span, ctx));
            steps -= kStepsPerOccurrence;
            return count >= kMaxPerDay;
        };

        if (icalproperty *rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
            if (!expandRule(icalproperty_get_rrule(rrule), icalcomponent_get_dtstart(c), *span, w, steps, consider))
                ++cutRules;
        } else {
            consider(span->start);
        }
        for (const When &start : std::as_const(dates.extraDates))
            consider(start);
    }

    for (icalcomponent *c : std::as_const(components.overrides)) {
        if (isCancelled(c))
            continue;
        const auto span = spanOf(c);
        if (span && overlaps(span->start, *span, w))
            out.append(makeEvent(c, span->start, *span, ctx));
    }
    if (cutEvents)
        *cutEvents = cutRules;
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
