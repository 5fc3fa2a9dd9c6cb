// velmora-agent-scan: reads the coding-agent logs under a home folder the way the app does and
// prints what it found as JSON: every day of the 30-day window, per model, per agent, each
// session by its log file's path, the current figures and the cost of the scan.

#include "agents/agent_processes.h"
#include "agents/ai_pricing.h"
#include "agents/claude_code_log.h"
#include "agents/usage_aggregation.h"
#include "app/launch_options.h"
#include "core/saturating.h"
#include "platform/files/file_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <cstdio>
#include <map>

#include <sys/resource.h>

namespace {

// Runs one log scan and prints the result as a single JSON object. main() settles the log root and
// a fixed "now", takes a snapshot from the scanner and has the current figures computed from it.
// It then walks the snapshot's events once, adding each to four tables of sums: by day, model,
// agent and session. The tables become JSON only after that walk, and memory use and scan
// statistics are read last, so they cover the work before them. The helpers write a missing
// optional value as null, so its key stays in the output.
QJsonValue optionalText(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

// The moment is written in local time, matching the local days that main() groups by.
QJsonValue optionalTime(const std::optional<qint64> &ms)
{
    return ms ? QJsonValue(QDateTime::fromMSecsSinceEpoch(*ms).toString(Qt::ISODateWithMs))
              : QJsonValue(QJsonValue::Null);
}

QJsonObject sums(qint64 tokens, double cost, qint64 records)
{
    return {{QStringLiteral("tokens"), tokens}, {QStringLiteral("cost"), cost}, {QStringLiteral("records"), records}};
}

// The zero defaults matter: a table's operator[] starts a new key from them, and the session
// lookup falls back on them when a session has no events.
struct Sum
{
    qint64 tokens = 0;
    double cost = 0;
    qint64 records = 0;
    void add(qint64 t, double c)
    {
        // Counts from logs can be anything 64 bits hold: the sum stops at the limit, as the app's do.
        tokens = Saturating::add(tokens, t);
        cost += c;
        ++records;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-agent-scan"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Scan coding-agent logs and print usage as JSON."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("home"),
        QStringLiteral("Folder holding .claude, .codex and .gemini "
                       "(default: PERCHKIT_AI_HOME, else HOME)."));
    QCommandLineOption nowOption(
        QStringLiteral("now"), QStringLiteral("Pretend the time is <iso>."), QStringLiteral("iso"));
    QCommandLineOption threadsOption(QStringLiteral("threads"), QStringLiteral("Parallel readers (0 = one per core)."),
        QStringLiteral("n"), QStringLiteral("0"));
    QCommandLineOption compactOption(QStringLiteral("compact"), QStringLiteral("Print one line."));
    parser.addOptions({nowOption, threadsOption, compactOption});
    // process() itself prints help or an error and exits for --help and unknown options, so the
    // code below sees only options declared above.
    parser.process(app);

    QDateTime now = QDateTime::currentDateTime();
    if (parser.isSet(nowOption)) {
        // Text without an offset is taken as local time, while a trailing Z makes it UTC.
        now = QDateTime::fromString(parser.value(nowOption), Qt::ISODateWithMs);
        if (!now.isValid()) {
            std::fprintf(stderr, "velmora-agent-scan: not a date: %s\n", qPrintable(parser.value(nowOption)));
            return 2;
        }
    }
    // The root comes from the argument first, then from the environment. With neither it stays
    // unset, and the report shows the home path in its place.
    ClaudeCodeLog::Options options;
    if (!parser.positionalArguments().isEmpty())
        options.root = parser.positionalArguments().first();
    else if (const auto home = LaunchOptions::fromEnvironment().aiHome)
        options.root = *home;
    // toInt() gives 0 for text that is not a number, the same value as the default.
    options.threads = parser.value(threadsOption).toInt();
    // The clock handed to the scanner holds a copy of now and returns the same instant at each
    // call, so the scan and the figures computed below agree on the time even if the scan is slow.
    ClaudeCodeLog log(
        FileSource::system(), [now] { return now.toMSecsSinceEpoch(); }, options);

    QElapsedTimer timer;
    timer.start();
    const AILogSnapshotPtr snap = log.scan();
    const double scanMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    const AIUsageFigures figures = UsageAggregation::compute(*snap, {}, 0, now);
    const double aggregateMs = double(timer.nsecsElapsed()) / 1e6;

    // QMap keeps its keys sorted, and ISO dates sort as text in calendar order, so the day list
    // comes out oldest first. The session sums are only looked up by key, so a hash is enough
    // there.
    QMap<QString, Sum> days;
    QMap<QString, Sum> models;
    QMap<QString, Sum> agents;
    QHash<QString, Sum> sessionSums;
    // Runs parallel to snap->models, because an event's model number indexes it below. Skipping or
    // reordering an entry here would price events at another model's rates.
    std::vector<AIPricing> rates;
    for (const QString &m : snap->models)
        rates.push_back(AIPricing::rates(m));
    // The local day of a record. Each conversion reads the time zone file again, and the records
    // of a file's sessions switch days often, so every day's bounds are kept once found.
    struct Day
    {
        // First moment of the next day, itself outside this one. The day's own start is the map
        // key.
        qint64 to = 0;
        QString name;
    };
    std::map<qint64, Day> knownDays; // by the day's first moment
    // Lives outside the lambda because dayOf returns a reference. The next uncached day overwrites
    // it, so a caller must use the result at once.
    QString oddDay;
    auto dayOf = [&](qint64 ms) -> const QString & {
        // upper_bound finds the first day starting after ms, and one step back gives the latest
        // day starting at or before it. The end check catches gaps: with UTC days known from 0 and
        // 172800000, ms = 100000000 steps back to 0, whose end is 86400000, so it misses and the
        // day is worked out below.
        if (auto it = knownDays.upper_bound(ms); it != knownDays.begin() && ms < (--it)->second.to)
            return it->second.name;
        const QDate day = QDateTime::fromMSecsSinceEpoch(ms).date();
        const qint64 from = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
        // Asks the calendar for the next midnight instead of adding 24 hours, since a day with a
        // clock change may last 23 or 25.
        const qint64 to = QDateTime(day.addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
        if (ms < from || ms >= to) {
            oddDay = day.toString(Qt::ISODate); // a day whose midnight is skipped: not kept
            return oddDay;
        }
        // References into a std::map survive later inserts, so returning the stored name is sound.
        return knownDays.insert_or_assign(from, Day {to, day.toString(Qt::ISODate)}).first->second.name;
    };
    snap->forEachEvent([&](const AIUsageEvent &e) {
        const double cost = rates[e.model].cost(e.input, e.output, e.cacheRead, e.cacheWrite);
        const qint64 tokens = e.tokens();
        days[dayOf(e.timestampMs)].add(tokens, cost);
        models[snap->model(e)].add(tokens, cost);
        agents[AgentTools::rawValue(e.tool)].add(tokens, cost);
        sessionSums[snap->sessionId(e)].add(tokens, cost);
    });

    QJsonArray dayList;
    // Only days with at least one event have an entry; gaps between them are not filled.
    for (auto it = days.cbegin(); it != days.cend(); ++it) {
        QJsonObject d = sums(it->tokens, it->cost, it->records);
        d.insert(QStringLiteral("date"), it.key());
        dayList.append(d);
    }
    QJsonObject modelMap;
    for (auto it = models.cbegin(); it != models.cend(); ++it) {
        QJsonObject m = sums(it->tokens, it->cost, it->records);
        m.insert(QStringLiteral("family"), AIPricing::family(it.key()));
        modelMap.insert(it.key(), m);
    }
    QJsonObject agentMap;
    for (auto it = agents.cbegin(); it != agents.cend(); ++it)
        agentMap.insert(it.key(), sums(it->tokens, it->cost, it->records));
    QJsonObject sessionMap;
    // Walks the snapshot's sessions rather than the sums, so a session without events is still
    // listed, with zeros.
    for (auto it = snap->sessions.cbegin(); it != snap->sessions.cend(); ++it) {
        const AISessionMeta &m = it.value();
        const Sum s = sessionSums.value(it.key());
        QJsonObject o = sums(s.tokens, s.cost, s.records);
        o.insert(QStringLiteral("tool"), AgentTools::rawValue(m.tool));
        o.insert(QStringLiteral("cwd"), m.cwd);
        o.insert(QStringLiteral("branch"), optionalText(m.branch));
        o.insert(QStringLiteral("title"), optionalText(m.title));
        o.insert(QStringLiteral("firstPrompt"), optionalText(m.firstPrompt));
        o.insert(QStringLiteral("lastPrompt"), optionalText(m.lastPrompt));
        o.insert(QStringLiteral("firstTimestamp"), optionalTime(m.firstTimestampMs));
        o.insert(QStringLiteral("lastTimestamp"), optionalTime(m.lastTimestampMs));
        o.insert(QStringLiteral("messages"), m.messages);
        sessionMap.insert(it.key(), o);
    }
    QJsonObject today {{QStringLiteral("input"), figures.today.input}, {QStringLiteral("output"), figures.today.output},
        {QStringLiteral("cacheRead"), figures.today.cacheRead},
        {QStringLiteral("cacheWrite"), figures.today.cacheWrite}, {QStringLiteral("cost"), figures.today.cost},
        {QStringLiteral("messages"), figures.today.messages}, {QStringLiteral("sessions"), figures.today.sessions}};
    QJsonValue block(QJsonValue::Null);
    if (figures.block)
        block = QJsonObject {{QStringLiteral("start"), figures.block->start.toString(Qt::ISODate)},
            {QStringLiteral("tokens"), figures.block->tokens}, {QStringLiteral("cost"), figures.block->cost},
            {QStringLiteral("budget"), figures.block->budget},
            {QStringLiteral("burnTokensPerMinute"), figures.block->burnTokensPerMinute},
            {QStringLiteral("projectedTokens"), figures.block->projectedTokens}};

    // The peak covers the whole process so far, including the tables and JSON built above. Linux
    // reports ru_maxrss in kilobytes.
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const ClaudeCodeLog::Stats stats = log.stats();
    // QJsonObject orders its keys by name, so the order written here is not the order printed.
    const QJsonObject out {
        {QStringLiteral("root"), options.root.value_or(QDir::homePath())},
        {QStringLiteral("scannedAt"), snap->scannedAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("scanMs"), scanMs},
        {QStringLiteral("aggregateMs"), aggregateMs},
        {QStringLiteral("bytesRead"), stats.bytesRead},
        {QStringLiteral("files"), stats.candidates},
        {QStringLiteral("records"), stats.records},
        {QStringLiteral("retainedBytes"), stats.retainedBytes},
        {QStringLiteral("peakRssKb"), qint64(usage.ru_maxrss)},
        {QStringLiteral("days"), dayList},
        {QStringLiteral("models"), modelMap},
        {QStringLiteral("agents"), agentMap},
        {QStringLiteral("today"), today},
        {QStringLiteral("block"), block},
        {QStringLiteral("sessions"), sessionMap},
    };
    const QByteArray json
        = QJsonDocument(out).toJson(parser.isSet(compactOption) ? QJsonDocument::Compact : QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    // Indented JSON already ends with a newline, compact JSON does not.
    if (parser.isSet(compactOption))
        std::fputc('\n', stdout);
    return 0;
}
