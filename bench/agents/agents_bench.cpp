// Figures for the agent log pipeline on a generated corpus in /tmp:
//   agents_bench [--mb N] [--dense] [--keep]
// cold scan throughput against cat, incremental cost of a 1 MB append, memory per record,
// peak RSS of the scan, and the aggregation at 600,000 records. --dense writes short tool
// outputs, so the same size holds about six times as many usage records.

#include "agent_corpus.h"
#include "agents/claude_code_log.h"
#include "agents/usage_aggregation.h"
#include "platform/files/file_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

qint64 treeBytes(const QString &root)
{
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

double catSeconds(const QString &root)
{
    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("find \"$0\" -type f -print0 | xargs -0 cat > /dev/null"), root});
    return seconds(t);
}

QJsonObject runTool(const QString &root, const QDateTime &now, int threads)
{
    QProcess p;
    p.start(QStringLiteral(VELMORA_AGENT_SCAN),
        {root, QStringLiteral("--compact"), QStringLiteral("--now"), now.toString(Qt::ISODateWithMs),
            QStringLiteral("--threads"), QString::number(threads)});
    p.waitForFinished(-1);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A snapshot of n records spread over 30 days and many sessions, without files.
AILogSnapshot syntheticSnapshot(int n, const QDateTime &now)
{
    AILogSnapshot s;
    std::mt19937 rng(7);
    const int sessions = 2000;
    s.models = {QStringLiteral("claude-sonnet-4-5"), QStringLiteral("claude-opus-4-6"), QStringLiteral("gpt-5-codex"),
        QStringLiteral("gemini-2.5-pro")};
    std::vector<std::vector<AIUsageEvent>> perSession(sessions);
    const qint64 end = now.toMSecsSinceEpoch();
    for (int i = 0; i < sessions; ++i) {
        const QString path = QStringLiteral("/home/u/.claude/projects/p%1/s%2.jsonl").arg(i % 40).arg(i);
        s.paths.append(path);
        AISessionMeta m;
        m.sessionId = m.filePath = path;
        m.tool = i % 10 == 0 ? AgentTool::codex : i % 13 == 0 ? AgentTool::gemini : AgentTool::claudeCode;
        m.cwd = QStringLiteral("/home/u/src/p%1").arg(i % 40);
        m.fileModifiedMs = end - qint64(rng() % 2592000) * 1000;
        m.modelCounts.insert(s.models[i % 4], 10);
        s.sessions.insert(path, m);
    }
    for (int i = 0; i < n; ++i) {
        AIUsageEvent e;
        e.session = quint32(rng() % sessions);
        e.timestampMs = end - qint64(rng() % 2592000000u);
        e.model = quint16(e.session % 4);
        e.tool = s.sessions.value(s.paths[int(e.session)]).tool;
        e.input = rng() % 2000;
        e.output = rng() % 3000;
        e.cacheRead = rng() % 50000;
        e.cacheWrite = rng() % 4000;
        perSession[e.session].push_back(e);
    }
    for (auto &v : perSession) {
        std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.timestampMs < b.timestampMs; });
        s.chunks.push_back(std::make_shared<const AIUsageRecords>(v));
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int mb = 1024;
    bool keep = false;
    bool dense = false;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--mb") == 0 && i + 1 < argc)
            mb = atoi(argv[++i]);
        else if (qstrcmp(argv[i], "--keep") == 0)
            keep = true;
        else if (qstrcmp(argv[i], "--dense") == 0)
            dense = true;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString root
        = QDir::tempPath() + QStringLiteral("/velmora-agents-bench-%1mb%2").arg(mb).arg(dense ? "-dense" : "");

    // Mostly Claude Code with long tool-output lines (short ones when dense), some Codex and Gemini CLI.
    if (!QFileInfo::exists(root + QStringLiteral("/.claude"))) {
        QElapsedTimer g;
        g.start();
        AgentCorpus::Options o;
        o.root = root;
        o.now = now;
        o.days = 29;
        o.toolOutputBytes = dense ? 300 : 8000;
        o.repliesPerSession = 250;
        // About 2.6 MB per Claude session, 0.4 MB when dense.
        o.claudeSessions = std::max(1, mb * 1024 / (dense ? 400 : 2600));
        o.codexSessions = std::max(1, o.claudeSessions / 20);
        o.geminiSessions = std::max(2, o.claudeSessions / 20);
        const auto truth = AgentCorpus::generate(o);
        std::printf("corpus: %s, %.0f MB in %.1f s\n", qPrintable(root), double(truth.bytes) / 1048576.0, seconds(g));
    }
    const qint64 bytes = treeBytes(root);
    const double mbytes = double(bytes) / 1048576.0;

    // The floor: cat of every file to /dev/null with a warm page cache.
    catSeconds(root);
    const double cat = std::min(catSeconds(root), catSeconds(root));
    std::printf("cat floor:            %8.0f MB in %6.3f s = %7.0f MB/s\n", mbytes, cat, mbytes / cat);

    // Cold first scan, each in a fresh process (all cores, then one).
    for (int threads : {0, 1}) {
        const QJsonObject r = runTool(root, now, threads);
        const double s = r.value(QStringLiteral("scanMs")).toDouble() / 1000.0;
        std::printf("first scan (%s):%s %8.0f MB in %6.3f s = %7.0f MB/s (%.2fx cat), peak RSS %.0f MB, %lld records\n",
            threads == 0 ? "all cores" : "1 thread", threads == 0 ? "" : " ", mbytes, s, mbytes / s, s / cat,
            r.value(QStringLiteral("peakRssKb")).toDouble() / 1024.0,
            qint64(r.value(QStringLiteral("records")).toDouble()));
    }

    // Incremental: one more MB in one log.
    ClaudeCodeLog log(FileSource::system(), [now] { return now.toMSecsSinceEpoch(); }, {.root = root});
    QElapsedTimer t;
    t.start();
    auto snap = log.scan();
    const double inProcess = seconds(t);
    const auto stats = log.stats();
    std::printf("in-process first scan: %.3f s; %lld records held in %.1f MB = %.1f bytes per record\n", inProcess,
        stats.records, double(stats.retainedBytes) / 1048576.0,
        double(stats.retainedBytes) / double(std::max<qint64>(1, stats.records)));
    t.restart();
    snap = log.scan();
    std::printf(
        "rescan, nothing new:  %8.3f ms (%d files checked)\n", double(t.nsecsElapsed()) / 1e6, log.stats().candidates);
    QString target;
    QDirIterator it(root + QStringLiteral("/.claude/projects"), {QStringLiteral("*.jsonl")}, QDir::Files,
        QDirIterator::Subdirectories);
    if (it.hasNext())
        target = it.next();
    // Five rounds of one more MB of replies and tool output appended to one log.
    int n = 0;
    std::vector<double> rounds;
    qint64 lastRead = 0;
    for (int round = 0; round < 5; ++round) {
        QByteArray chunk;
        while (chunk.size() < 1048576) {
            const QString id = QStringLiteral("bench%1").arg(n++);
            chunk += AgentCorpus::claudeAssistantLine(AgentCorpus::isoTime(now.toMSecsSinceEpoch() - 1000), id, id,
                         QStringLiteral("claude-sonnet-4-5"), 10, 10, 10, 10)
                + "\n{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"tool_result\",\"content\":\""
                + QByteArray(4000, 'z') + "\"}]}}\n";
        }
        QFile f(target);
        (void)f.open(QIODevice::Append);
        f.write(chunk);
        f.close();
        t.restart();
        snap = log.scan();
        rounds.push_back(double(t.nsecsElapsed()) / 1e6);
        lastRead = log.stats().bytesRead;
    }
    std::sort(rounds.begin(), rounds.end());
    std::printf("rescan after 1 MB:    %8.3f ms median of 5 (min %.3f, max %.3f), %lld bytes read per round\n",
        rounds[2], rounds[0], rounds[4], lastRead);

    // Aggregation at 600,000 records (runs on the worker in the app).
    const AILogSnapshot big = syntheticSnapshot(600000, now);
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        t.restart();
        const auto fig = UsageAggregation::compute(big, {AgentTool::claudeCode}, 0, now);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (fig.last7Days.size() != 7)
            return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("aggregation, 600000 records: median %.1f ms (min %.1f, max %.1f)\n", times[2], times[0], times[4]);

    if (!keep)
        QDir(root).removeRecursively();
    return 0;
}
