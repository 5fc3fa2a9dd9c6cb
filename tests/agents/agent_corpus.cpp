#include "agent_corpus.h"

#include "agents/ai_pricing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <random>

#include <sys/time.h>
#include <utime.h>

namespace AgentCorpus {
namespace {

class Writer
{
public:
    explicit Writer(const QString &path)
        : m_file(path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        (void)m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    void line(const QByteArray &bytes)
    {
        m_file.write(bytes);
        m_file.write("\n", 1);
        m_bytes += bytes.size() + 1;
    }
    void raw(const QByteArray &bytes)
    {
        m_file.write(bytes);
        m_bytes += bytes.size();
    }
    qint64 bytes() const { return m_bytes; }
    void close() { m_file.close(); }

private:
    QFile m_file;
    qint64 m_bytes = 0;
};

void setModified(const QString &path, qint64 ms)
{
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = ms / 1000;
    tv[0].tv_usec = tv[1].tv_usec = 0;
    utimes(QFile::encodeName(path).constData(), tv);
}

QByteArray q(const QString &s)
{
    return '"' + s.toUtf8() + '"';
}

QByteArray num(qint64 n)
{
    return QByteArray::number(n);
}

QString uuid(std::mt19937 &rng)
{
    std::uniform_int_distribution<quint32> d;
    return QString::asprintf("%08x-%04x-%04x-%04x-%04x%08x", d(rng), d(rng) & 0xffff, (d(rng) & 0x0fff) | 0x4000,
        (d(rng) & 0x3fff) | 0x8000, d(rng) & 0xffff, d(rng));
}

QByteArray filler(int bytes, std::mt19937 &rng)
{
    static const char words[][8] = {"const ", "return ", "value ", "files ", "struct ", "build ", "error ", "path "};
    QByteArray out;
    out.reserve(bytes + 8);
    std::uniform_int_distribution<int> pick(0, 7);
    while (out.size() < bytes)
        out.append(words[pick(rng)]);
    out.truncate(bytes);
    return out;
}

const char *const kClaudeModels[]
    = {"claude-sonnet-4-5-20250929", "claude-opus-4-6", "claude-haiku-4-5-20251001", "claude-opus-4-5-20251101"};

} // namespace

double Record::cost() const
{
    return AIPricing::cost(model, input, output, cacheRead, cacheWrite);
}

QString isoTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QByteArray claudeAssistantLine(const QString &timestamp, const QString &messageId, const QString &requestId,
    const QString &model, qint64 input, qint64 output, qint64 cacheRead, qint64 cacheWrite)
{
    QByteArray l = "{\"parentUuid\":\"p\",\"isSidechain\":false,\"type\":\"assistant\"";
    if (!timestamp.isEmpty())
        l += ",\"timestamp\":" + q(timestamp);
    if (!requestId.isEmpty())
        l += ",\"requestId\":" + q(requestId);
    l += ",\"message\":{\"id\":" + q(messageId) + ",\"model\":" + q(model)
        + ",\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"Done.\"}],\"usage\":{\"input_tokens\":"
        + num(input) + ",\"output_tokens\":" + num(output) + ",\"cache_read_input_tokens\":" + num(cacheRead)
        + ",\"cache_creation_input_tokens\":" + num(cacheWrite)
        + ",\"service_tier\":\"standard\",\"cache_creation\":{\"ephemeral_5m_input_tokens\":0}}}}";
    return l;
}

Truth generate(const Options &o)
{
    Truth truth;
    std::mt19937 rng(o.seed);
    auto uniform = [&rng](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
    const qint64 nowMs = o.now.toMSecsSinceEpoch();
    const qint64 spanMs = qint64(o.days) * 86400000;
    // Each session starts somewhere in the span and never runs past now.
    auto sessionStart = [&](int replies) {
        const qint64 length = qint64(replies) * 300000 + 60000;
        return nowMs - uniform(length, std::max(length, spanMs));
    };

    // Claude Code.
    for (int s = 0; s < o.claudeSessions; ++s) {
        const QString project = QStringLiteral("/home/dev/src/project-%1").arg(s % 4);
        const QString dir = o.root + QStringLiteral("/.claude/projects/-home-dev-src-project-%1").arg(s % 4);
        const QString id = uuid(rng);
        const QString path = dir + QLatin1Char('/') + id + QStringLiteral(".jsonl");
        Writer w(path);
        truth.cwds.insert(path, project);
        qint64 t = sessionStart(o.repliesPerSession);
        const QByteArray common = ",\"cwd\":" + q(project) + ",\"gitBranch\":\"main\",\"sessionId\":" + q(id)
            + ",\"version\":\"2.0.1\",\"userType\":\"external\"";
        w.line("{\"type\":\"user\"" + common + ",\"timestamp\":" + q(isoTime(t)) + ",\"uuid\":" + q(uuid(rng))
            + ",\"message\":{\"role\":\"user\",\"content\":\"Refactor the cart module, step " + num(s) + "\"}}");
        for (int r = 0; r < o.repliesPerSession; ++r) {
            t += uniform(5000, 280000);
            const QString model = QString::fromLatin1(kClaudeModels[uniform(0, 3)]);
            Record rec {path, AgentTool::claudeCode, t, model, uniform(1, 900), uniform(20, 4000), uniform(0, 80000),
                uniform(0, 6000)};
            const QString msgId = QStringLiteral("msg_") + uuid(rng);
            const QString reqId = QStringLiteral("req_") + uuid(rng);
            // One reply is logged as one to three lines of the same id and request.
            const int copies = o.noise ? int(uniform(1, 3)) : 1;
            for (int c = 0; c < copies; ++c)
                w.line(claudeAssistantLine(
                    isoTime(t + c * 200), msgId, reqId, model, rec.input, rec.output, rec.cacheRead, rec.cacheWrite));
            truth.records.append(rec);
            w.line("{\"type\":\"user\"" + common + ",\"timestamp\":" + q(isoTime(t + 900)) + ",\"uuid\":" + q(uuid(rng))
                + ",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"toolu_1\","
                  "\"type\":\"tool_result\",\"content\":\""
                + filler(o.toolOutputBytes, rng) + "\"}]}}");
            if (s == 0 && r == 1 && o.longLineBytes > 0)
                w.line("{\"type\":\"user\"" + common
                    + ",\"message\":{\"role\":\"user\",\"content\":[{"
                      "\"type\":\"tool_result\",\"content\":\""
                    + filler(o.longLineBytes, rng) + "\"}]}}");
            if (o.noise && r % 7 == 3)
                w.line("{\"type\":\"assistant\",\"message\":{\"id\":\"broken"); // cut short
            if (o.noise && r % 9 == 4)
                w.line(QByteArray());
        }
        if (o.noise) {
            // Undated reply: read, never counted.
            w.line(claudeAssistantLine(QString(), QStringLiteral("msg_undated"), QStringLiteral("req_undated"),
                QString::fromLatin1(kClaudeModels[0]), 10, 10, 10, 10));
            w.line("{\"type\":\"custom-title\",\"customTitle\":\"Cart rewrite " + num(s) + "\",\"sessionId\":" + q(id)
                + "}");
            w.line("[1,2,3]");
        }
        truth.bytes += w.bytes();
        w.close();
        setModified(path, t + 1000);
    }

    // Codex: cumulative totals.
    for (int s = 0; s < o.codexSessions; ++s) {
        qint64 t = sessionStart(o.repliesPerSession);
        const QDateTime day = QDateTime::fromMSecsSinceEpoch(t);
        const QString path = o.root
            + QStringLiteral("/.codex/sessions/%1/rollout-%2-%3.jsonl")
                  .arg(day.toString(QStringLiteral("yyyy/MM/dd")), day.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")),
                      uuid(rng));
        const QString project = QStringLiteral("/home/dev/src/orbit-%1").arg(s);
        truth.cwds.insert(path, project);
        Writer w(path);
        w.line("{\"timestamp\":" + q(isoTime(t)) + ",\"type\":\"session_meta\",\"payload\":{\"id\":" + q(uuid(rng))
            + ",\"cwd\":" + q(project) + ",\"git\":{\"branch\":\"fix/map\"}}}");
        w.line("{\"timestamp\":" + q(isoTime(t + 10))
            + ",\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\","
              "\"info\":null}}");
        qint64 in = 0, out = 0, cached = 0;
        qint64 lastIn = 0, lastOut = 0, lastCached = 0;
        auto emitTotals = [&](qint64 when) {
            w.line("{\"timestamp\":" + q(isoTime(when))
                + ",\"type\":\"event_msg\",\"payload\":{\"type\":"
                  "\"token_count\",\"info\":{\"total_token_usage\":{\"input_tokens\":"
                + num(in) + ",\"cached_input_tokens\":" + num(cached) + ",\"output_tokens\":" + num(out)
                + ",\"reasoning_output_tokens\":0,\"total_tokens\":" + num(in + out)
                + "},\"model\":\"gpt-5-codex\"}}}");
            const qint64 dIn = std::max<qint64>(0, in - lastIn), dOut = std::max<qint64>(0, out - lastOut),
                         dC = std::max<qint64>(0, cached - lastCached);
            if (dIn + dOut + dC > 0)
                truth.records.append({path, AgentTool::codex, when, QStringLiteral("gpt-5-codex"),
                    std::max<qint64>(0, dIn - dC), dOut, dC, 0});
            lastIn = in;
            lastOut = out;
            lastCached = cached;
        };
        for (int r = 0; r < o.repliesPerSession; ++r) {
            t += uniform(5000, 280000);
            const qint64 din = uniform(100, 5000);
            in += din;
            cached += uniform(0, din);
            out += uniform(10, 900);
            emitTotals(t);
            if (o.noise && r == 2)
                emitTotals(t + 50); // the same totals again: nothing new
            if (o.noise && r == 5) {
                // A restarted counter: falls, becomes the base, then grows again.
                in /= 3;
                out /= 3;
                cached /= 3;
                emitTotals(t + 80);
            }
            if (o.noise && r == 7) {
                cached += 3000; // more cached than new input
                in += 100;
                emitTotals(t + 120);
            }
        }
        truth.bytes += w.bytes();
        w.close();
        setModified(path, t + 1000);
    }

    // Gemini CLI: whole-file chats and line logs.
    for (int s = 0; s < o.geminiSessions; ++s) {
        const QString hash = QStringLiteral("%1").arg(uuid(rng)).remove(QLatin1Char('-'));
        const QString projectDir = o.root + QStringLiteral("/.gemini/tmp/") + hash;
        const QString project = QStringLiteral("/home/dev/src/gem-%1").arg(s);
        Writer(projectDir + QStringLiteral("/.project_root")).raw(project.toUtf8() + "\n");
        qint64 t = sessionStart(o.repliesPerSession);
        const bool json = s % 2 == 0;
        const QString path = projectDir + QStringLiteral("/chats/session-%1.%2").arg(s).arg(json ? "json" : "jsonl");
        truth.cwds.insert(path, project);
        Writer w(path);
        QList<QByteArray> messages;
        QList<Record> recs;
        for (int r = 0; r < o.repliesPerSession; ++r) {
            t += uniform(5000, 280000);
            messages.append("{\"id\":\"u" + num(r) + "\",\"timestamp\":" + q(isoTime(t))
                + ",\"type\":\"user\","
                  "\"content\":[{\"text\":\"Fix\"},{\"text\":\"the flaky test\"}]}");
            const qint64 input = uniform(100, 20000), cachedT = uniform(0, 25000), output = uniform(10, 2000),
                         thoughts = uniform(0, 500);
            const QString model = r % 2 ? QStringLiteral("gemini-2.5-pro") : QStringLiteral("gemini-2.5-flash");
            messages.append("{\"id\":\"g" + num(r) + "\",\"timestamp\":" + q(isoTime(t + 3000))
                + ",\"type\":\"gemini\",\"content\":\"ok\",\"model\":" + q(model)
                + ",\"tokens\":{\"input\":" + num(input) + ",\"output\":" + num(output) + ",\"cached\":" + num(cachedT)
                + ",\"thoughts\":" + num(thoughts) + ",\"tool\":0,\"total\":1}}");
            recs.append({path, AgentTool::gemini, t + 3000, model, std::max<qint64>(0, input - cachedT),
                output + thoughts, std::min(input, cachedT), 0});
        }
        if (json) {
            QByteArray doc = "{\"sessionId\":" + q(uuid(rng)) + ",\"projectHash\":" + q(hash)
                + ",\"startTime\":" + q(isoTime(t)) + ",\"summary\":\"Flaky test\",\"messages\":[";
            for (int i = 0; i < messages.size(); ++i)
                doc += (i ? "," : "") + messages[i];
            doc += "]}";
            w.raw(doc);
        } else {
            w.line("{\"sessionId\":\"s\",\"projectHash\":" + q(hash) + ",\"startTime\":" + q(isoTime(t))
                + ",\"kind\":\"main\"}");
            for (const QByteArray &m : messages)
                w.line(m);
            if (o.noise && !recs.isEmpty()) {
                // The last reply re-logged with more tokens replaces the first record.
                Record &last = recs.last();
                last.output += 100;
                w.line("{\"$set\":{\"messages\":[{\"id\":\"g" + num(o.repliesPerSession - 1) + "\",\"timestamp\":"
                    + q(isoTime(last.timestampMs)) + ",\"type\":\"gemini\",\"model\":" + q(last.model)
                    + ",\"tokens\":{\"input\":" + num(last.input + last.cacheRead)
                    + ",\"cached\":" + num(last.cacheRead) + ",\"output\":" + num(last.output)
                    + ",\"thoughts\":0}}],"
                      "\"summary\":\"Flaky test\"}}");
                w.line("{\"$rewindTo\":\"u0\"}");
            }
        }
        truth.records.append(recs);
        truth.bytes += w.bytes();
        w.close();
        setModified(path, t + 4000);
    }

    if (o.noise) {
        // A file untouched for 40 days is never read.
        const QString stale = o.root + QStringLiteral("/.claude/projects/-home-dev-old/old-session.jsonl");
        Writer w(stale);
        w.line(claudeAssistantLine(isoTime(nowMs - 41LL * 86400000), QStringLiteral("msg_old"),
            QStringLiteral("req_old"), QString::fromLatin1(kClaudeModels[0]), 1000, 1000, 0, 0));
        w.close();
        setModified(stale, nowMs - 40LL * 86400000);
        truth.ignoredPaths.append(stale);
    }
    return truth;
}

} // namespace AgentCorpus
