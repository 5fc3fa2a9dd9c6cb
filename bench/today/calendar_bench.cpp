// Time to build today's list from 5,000 events, from a folder of iCalendar files and from the
// desktop's calendar server, and the idle cost of watching both.
//   velmora-calendar-bench generate-folder <dir> | generate-server <file>
//   velmora-calendar-bench folder <dir> | rules <dir> | server | idle <dir> <seconds>
#include "platform/calendar/eds_calendar_backend.h"
#include "platform/calendar/folder_calendar_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <optional>

#include <sys/resource.h>

namespace {

constexpr int kEvents = 5000;

const char *kBerlin
    = "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\nBEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "TZNAME:CEST\r\nDTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";

// One event: every fifth repeats (daily or weekly, every second of those with an exception),
// the others are single events spread over a year around today.
QByteArray event(int i)
{
    const QDate today = QDate::currentDate();
    const bool recurring = i % 5 == 0;
    const QDate day = recurring ? today.addDays(-200 + i % 97) : today.addDays(-180 + (i * 7919) % 361);
    const QTime time(7 + i % 12, (i % 4) * 15);
    auto stamp = [](QDate d, QTime t) {
        return (d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('T') + t.toString(QStringLiteral("HHmmss")))
            .toUtf8();
    };
    QByteArray out = "BEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(i)
        + "@velmora\r\nDTSTAMP:20260101T000000Z\r\n"
          "DTSTART;TZID=Europe/Berlin:"
        + stamp(day, time) + "\r\nDTEND;TZID=Europe/Berlin:" + stamp(day, time.addSecs(1800)) + "\r\nSUMMARY:Event "
        + QByteArray::number(i) + "\r\nLOCATION:Room " + QByteArray::number(i % 40)
        + "\r\nDESCRIPTION:Agenda for event " + QByteArray::number(i) + "\\nJoin: https://zoom.us/j/"
        + QByteArray::number(100000000 + i) + "\r\n";
    if (recurring) {
        out += (i % 10 == 0) ? "RRULE:FREQ=DAILY\r\n" : "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n";
        if (i % 10 == 5)
            out += "EXDATE;TZID=Europe/Berlin:" + stamp(day.addDays(7), time) + "\r\n";
    }
    return out + "END:VEVENT\r\n";
}

int generateFolder(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/work"));
    QFile(dir + QStringLiteral("/work/displayname")).open(QIODevice::WriteOnly);
    for (int i = 0; i < kEvents; ++i) {
        QFile f(dir + QStringLiteral("/work/%1.ics").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n") + kBerlin + event(i)
            + "END:VCALENDAR\r\n");
    }
    return 0;
}

int generateServer(const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write(QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n") + kBerlin);
    for (int i = 0; i < kEvents; ++i)
        f.write(event(i));
    f.write("END:VCALENDAR\r\n");
    return 0;
}

double fetchMs(CalendarBackend &backend, int *count, QDate day = QDate::currentDate())
{
    QObject context;
    std::optional<int> got;
    QElapsedTimer t;
    t.start();
    backend.fetchEvents(day, &context, [&](QList<CalendarEvent> l) { got = int(l.size()); });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 120000))
        std::fprintf(stderr, "no answer within 120 s\n");
    *count = got.value_or(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char *what, CalendarBackend &backend)
{
    int n = 0;
    const double cold = fetchMs(backend, &n);
    double warm = 0;
    for (int i = 0; i < 5; ++i)
        warm += fetchMs(backend, &n);
    std::printf("%s: today's list from %d events: first %.1f ms, then %.1f ms (mean of 5), %d occurrences today\n",
        what, kEvents, cold, warm / 5, n);
}

struct Usage
{
    double cpuMs;
    long wakeups;
};

Usage usage()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return {(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3,
        u.ru_nvcsw + u.ru_nivcsw};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("generate-folder"))
        return generateFolder(args.value(2));
    if (mode == QLatin1String("generate-server"))
        return generateServer(args.value(2));
    if (mode == QLatin1String("folder")) {
        FolderCalendarBackend folder({args.value(2), {}, {}, {}});
        report("folder", folder);
        return 0;
    }
    if (mode == QLatin1String("rules")) {
        // Files of repeat rules that cost much to expand (rules by the second since 1900, rules
        // whose filters never or rarely match): today and tomorrow, as the Today page asks.
        FolderCalendarBackend folder({args.value(2), {}, {}, {}});
        const QDate today = QDate::currentDate();
        int n = 0;
        int total = 0;
        double ms = 0;
        for (const QDate day : {today, today.addDays(1)}) {
            ms += fetchMs(folder, &n, day);
            total += n;
        }
        std::printf("rules: today and tomorrow from %s: %.1f ms, %d occurrences\n",
            qPrintable(QDir(args.value(2)).dirName()), ms, total);
        return 0;
    }
    EdsCalendarBackend server(EdsCalendarBackend::Options {});
    QElapsedTimer t;
    t.start();
    if (!QTest::qWaitFor([&] { return server.isReady(); }, 60000))
        std::fprintf(stderr, "the calendar server did not answer within 60 s\n");
    std::printf("server: sources listed after %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
    if (mode == QLatin1String("server")) {
        report("server", server);
        return 0;
    }
    if (mode == QLatin1String("idle")) {
        FolderCalendarBackend folder({args.value(2), {}, {}, {}});
        int n = 0;
        (void)fetchMs(folder, &n);
        (void)fetchMs(server, &n); // opens the server's calendars and their change views
        const int seconds = args.value(3, QStringLiteral("10")).toInt();
        const Usage before = usage();
        // A plain event loop: QTest::qWait would wake every 10 ms itself.
        QEventLoop idle;
        QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const Usage after = usage();
        std::printf("idle, folder and server watched, %d s: %.2f ms CPU, %ld context switches\n", seconds,
            after.cpuMs - before.cpuMs, after.wakeups - before.wakeups);
        return 0;
    }
    return 2;
}
