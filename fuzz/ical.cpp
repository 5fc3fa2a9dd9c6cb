// iCalendar files: parsed, expanded over a day and a month, the join link of each occurrence
// found, to-dos listed, and the first to-do completed and read back.
#include "fuzz_support.h"
#include "platform/calendar/ical_file.h"
#include "today/meeting_link.h"

#include <QDateTime>
#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const QByteArray text = fuzz::bytes(data, size);
    const auto file = IcalFile::parse(text);
    if (!file)
        return 0;
    const IcalFile &ical = *file.value();
    const IcalFile::Context context {
        QStringLiteral("cal"), QStringLiteral("Work"), QStringLiteral("#3366ff"), {QStringLiteral("me@example.org")}};
    const QDateTime day(QDate(2026, 3, 2), QTime(0, 0), QTimeZone("Europe/Berlin"));
    for (const CalendarEvent &e : ical.occurrences(day, day.addDays(1), context)) {
        // The join button hands the link to the desktop's opener: only the services' web
        // addresses and their own app schemes may come out.
        const std::optional<QUrl> link = MeetingLink::url(e);
        if (!link)
            continue;
        const QString scheme = link->scheme().toLower();
        const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
        FUZZ_CHECK(web || scheme == QLatin1String("zoommtg") || scheme == QLatin1String("zoomus")
            || scheme == QLatin1String("msteams"));
        FUZZ_CHECK(!web || !link->host().isEmpty());
    }
    (void)ical.occurrences(day.addDays(-15), day.addDays(16), context);
    (void)ical.openTodos(QStringLiteral("cal"));
    (void)ical.calendarName();
    (void)ical.calendarColor();
    const QStringList uids = ical.todoUids();
    if (!uids.isEmpty()) {
        const auto done = IcalFile::completeTodo(text, uids.first(), day.addSecs(3600));
        if (done) {
            const auto again = IcalFile::parse(done.value());
            FUZZ_CHECK(bool(again));
        }
    }
    return 0;
}
