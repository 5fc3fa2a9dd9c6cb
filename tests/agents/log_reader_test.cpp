/*
 * Checks ClaudeCodeLog against log trees written to a fresh directory or held in a fake file
 * source, with the time fixed at kNow. Many tests write lines in the agents' own formats, scan,
 * change the files and scan again with the same log object, so what it remembers between scans is
 * tested as much as what it parses. Results are compared through two helpers: collect turns events
 * and expected records into sorted tuples, and inputSum adds up input tokens. File dates matter as
 * well as contents, so they are set relative to kNow where age or change is at stake.
 */
#include "agent_corpus.h"
#include "agents/claude_code_log.h"
#include "agents/log_text.h"
#include "platform/files/fake_file_source.h"
#include "platform/files/file_source.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

using Tuple = std::tuple<QString, qint64, qint64, qint64, qint64, qint64, QString>;

// File dates and default reply times are offsets from this instant, and the reader's clock returns
// it too, so a file dated from it has the same age whatever day the tests run.
const QDateTime kNow(QDate(2026, 3, 2), QTime(15, 30));

// A reader of the logs under root, at kNow.
ClaudeCodeLog reader(const QString &root, int threads = 1, FileSource &files = FileSource::system())
{
    // The clock callback returns milliseconds and never moves, so two scans by one reader can
    // differ only through the files.
    return ClaudeCodeLog(files, [] { return kNow.toMSecsSinceEpoch(); }, {.root = root, .threads = threads});
}

// The snapshot resolves each event's session id and model. Sorting removes the order in which
// files or threads delivered the events, while duplicates stay, so a reply counted twice still
// fails a comparison.
std::vector<Tuple> collect(const AILogSnapshot &snap)
{
    std::vector<Tuple> out;
    snap.forEachEvent([&](const AIUsageEvent &e) {
        out.emplace_back(snap.sessionId(e), e.timestampMs, e.input, e.output, e.cacheRead, e.cacheWrite, snap.model(e));
    });
    std::sort(out.begin(), out.end());
    return out;
}

// Puts a record's path where the other overload puts the session id: the two lists can match only
// because a session's id is the full path of its log.
std::vector<Tuple> collect(const QList<AgentCorpus::Record> &records)
{
    std::vector<Tuple> out;
    for (const auto &r : records)
        out.emplace_back(r.path, r.timestampMs, r.input, r.output, r.cacheRead, r.cacheWrite, r.model);
    std::sort(out.begin(), out.end());
    return out;
}

// Dates a file in whole seconds, access and modification alike, since utimes takes the pair.
// Writing dates a file by the real clock, which has nothing to do with kNow, so this has to come
// after the last write.
void setModified(const QString &path, const QDateTime &when)
{
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = when.toSecsSinceEpoch();
    tv[0].tv_usec = tv[1].tv_usec = 0;
    utimes(QFile::encodeName(path).constData(), tv);
}

// Gives the file the same date after each append, a minute before kNow, so from one append to the
// next only the size tells that it has grown. A failed assertion returns from this helper alone;
// the calling test runs on.
void append(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
    f.close();
    setModified(path, kNow.addSecs(-60));
}

// Builds a complete line, line feed included. The id serves as message id and, with req_ before
// it, as request id, so two calls with the same id make duplicates. The other token counts are
// zero, which leaves the input to carry the result.
QByteArray reply(const char *id, qint64 input, const QDateTime &at = kNow.addSecs(-600))
{
    return AgentCorpus::claudeAssistantLine(AgentCorpus::isoTime(at.toMSecsSinceEpoch()), QString::fromLatin1(id),
               QStringLiteral("req_") + QString::fromLatin1(id), QStringLiteral("claude-sonnet-4-5"), input, 0, 0, 0)
        + "\n";
}

QString claudeFile(const QString &root, const char *project = "p", const char *stem = "s1")
{
    return root + QStringLiteral("/.claude/projects/") + QLatin1String(project) + QLatin1Char('/') + QLatin1String(stem)
        + QStringLiteral(".jsonl");
}

// Many tests give their replies inputs of 1, 2, 4 and so on, so the sum tells which ones counted:
// 7 is 1 + 2 + 4, and counting the 2 twice would make it 9.
qint64 inputSum(const AILogSnapshot &snap)
{
    qint64 sum = 0;
    snap.forEachEvent([&](const AIUsageEvent &e) { sum += e.input; });
    return sum;
}

} // namespace

TEST(ClaudeCodeLogCorpus, FindsExactlyTheRecordsTheGeneratorWrote)
{
    const QString root = testenv::freshDir(QStringLiteral("corpus"));
    AgentCorpus::Options o;
    o.root = root;
    o.now = kNow;
    o.longLineBytes = 1500000; // longer than a read chunk and than the carry limit
    const AgentCorpus::Truth truth = AgentCorpus::generate(o);
    // A new reader for each thread count starts without remembered offsets, so both read the whole
    // corpus and must find the same records.
    for (int threads : {1, 4}) {
        ClaudeCodeLog log = reader(root, threads);
        const auto snap = log.scan();
        EXPECT_EQ(collect(*snap), collect(truth.records)) << threads << " threads";
        EXPECT_EQ(snap->sessions.size(), truth.cwds.size());
        // Since the sizes are equal, finding every expected key also proves that there are no
        // extra sessions.
        for (auto it = truth.cwds.cbegin(); it != truth.cwds.cend(); ++it) {
            ASSERT_TRUE(snap->sessions.contains(it.key())) << qPrintable(it.key());
            EXPECT_EQ(snap->sessions.value(it.key()).cwd, it.value());
        }
        for (const QString &ignored : truth.ignoredPaths)
            EXPECT_FALSE(snap->sessions.contains(ignored));
        // A second scan of unchanged files reads nothing and changes nothing.
        const auto again = log.scan();
        // The count covers the latest scan only, otherwise the bytes of the first scan would still
        // show here.
        EXPECT_EQ(log.stats().bytesRead, 0);
        EXPECT_EQ(collect(*again), collect(truth.records));
    }
}

TEST(ClaudeCodeLogCorpus, SessionDescriptionsCarryTitlesPromptsAndCounts)
{
    const QString root = testenv::freshDir(QStringLiteral("meta"));
    AgentCorpus::Options o;
    o.root = root;
    o.now = kNow;
    o.claudeSessions = 2;
    const auto truth = AgentCorpus::generate(o);
    ClaudeCodeLog log = reader(root);
    const auto snap = log.scan();
    for (const AISessionMeta &meta : snap->sessions) {
        qint64 counted = 0;
        // The generator's records are the independent count: those whose path is this session's id
        // must equal the messages the reader reported.
        for (const auto &r : truth.records)
            counted += r.path == meta.sessionId ? 1 : 0;
        EXPECT_EQ(meta.messages, counted) << qPrintable(meta.sessionId);
        // The per-model counts add up to the messages only because the records here name a model;
        // a reply with an empty model counts as a message but under no model, as ClaudeRecordRules
        // shows.
        qint64 byModel = 0;
        for (qint64 n : meta.modelCounts)
            byModel += n;
        EXPECT_EQ(byModel, counted);
        if (meta.tool == AgentTool::claudeCode) {
            // Title and prompt are optional, so each is tested for presence first; a missing one
            // then fails the expectation instead of being dereferenced.
            EXPECT_TRUE(meta.title && meta.title->startsWith(QStringLiteral("Cart rewrite")));
            EXPECT_TRUE(meta.firstPrompt && meta.firstPrompt->startsWith(QStringLiteral("Refactor the cart")));
            EXPECT_EQ(meta.branch, QStringLiteral("main"));
        }
        if (meta.tool == AgentTool::gemini) {
            EXPECT_EQ(meta.lastPrompt, QStringLiteral("Fix the flaky test"));
        }
    }
}

TEST(ClaudeCodeLogIncremental, AppendingReadsOnlyTheNewBytes)
{
    const QString root = testenv::freshDir();
    const QString path = claudeFile(root);
    testenv::writeFile(path, reply("a", 1) + reply("b", 2));
    ClaudeCodeLog log = reader(root);
    EXPECT_EQ(inputSum(*log.scan()), 3);
    const QByteArray more = reply("c", 4) + reply("b", 2); // a repeat of b is not counted again
    append(path, more);
    EXPECT_EQ(inputSum(*log.scan()), 7);
    // The repeated line is included: it has to be read to be recognized as a duplicate, though it
    // adds nothing to the sum.
    EXPECT_EQ(log.stats().bytesRead, more.size());
}

TEST(ClaudeCodeLogIncremental, APartialLastLineCountsOnceItsLineFeedArrives)
{
    const QString root = testenv::freshDir();
    const QString path = claudeFile(root);
    QByteArray line = reply("a", 5);
    // Takes off the line feed, so that the text can arrive in three steps: 40 bytes, the rest of
    // the JSON, then the line feed alone.
    line.chop(1);
    testenv::writeFile(path, reply("x", 1) + line.left(40));
    ClaudeCodeLog log = reader(root);
    EXPECT_EQ(inputSum(*log.scan()), 1);
    append(path, line.mid(40));
    // The JSON is complete by now, but without its line feed the reader cannot know that the
    // writer has finished, so the 5 stays out.
    EXPECT_EQ(inputSum(*log.scan()), 1);
    append(path, "\n");
    // The 40 bytes seen by the first scan must have been kept or read again for the line to parse:
    // 1 + 5 = 6.
    EXPECT_EQ(inputSum(*log.scan()), 6);
    EXPECT_EQ(inputSum(*log.scan()), 6);
}

TEST(ClaudeCodeLogIncremental, TruncatedOrReplacedFilesAreReadFromTheStart)
{
    const QString root = testenv::freshDir();
    const QString path = claudeFile(root);
    testenv::writeFile(path, reply("a", 1) + reply("b", 2) + reply("c", 4));
    ClaudeCodeLog log = reader(root);
    EXPECT_EQ(inputSum(*log.scan()), 7);

    testenv::writeFile(path, reply("d", 8)); // truncated in place, smaller
    setModified(path, kNow.addSecs(-30));
    // Starting over also discards what the old contents gave: the result is 8, not 7 + 8.
    EXPECT_EQ(inputSum(*log.scan()), 8);

    // Another file moved in place, larger than the offset: a new inode, read from its start.
    const QString other = root + QStringLiteral("/replacement.jsonl");
    // Three lines where the path held one: judged by size alone this would pass for an append, and
    // reading on from the old offset would lose the first reply.
    testenv::writeFile(other, reply("e", 16) + reply("f", 32) + reply("g", 64));
    // A rename carries the modification time along, so the file can be dated before it is moved.
    setModified(other, kNow.addSecs(-20));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_EQ(inputSum(*log.scan()), 112);
}

TEST(ClaudeCodeLogIncremental, OnlyAnUnfinishedLineAtTheEndIsBounded)
{
    const QString root = testenv::freshDir();
    const QString path = claudeFile(root);
    // A complete line longer than a read chunk and than the carry limit still parses.
    QByteArray big = reply("big", 7);
    // The searched text is 11 bytes long, so the insertion lands just inside the content array.
    // The new element ends in a comma because the existing ones follow it. 9 << 20 makes 9 MiB of
    // text in a single line.
    big.insert(big.indexOf("\"content\":[") + 11, "{\"type\":\"text\",\"text\":\"" + QByteArray(9 << 20, 'x') + "\"},");
    testenv::writeFile(path, big);
    ClaudeCodeLog log = reader(root);
    EXPECT_EQ(inputSum(*log.scan()), 7);

    // An unfinished line above the limit at the end of the file is dropped, with its tail.
    QByteArray overlong = reply("lost", 100);
    overlong.insert(
        overlong.indexOf("\"content\":[") + 11, "{\"type\":\"text\",\"text\":\"" + QByteArray(1100000, 'y') + "\"},");
    // Without its line feed the line stays unfinished until the second append supplies one.
    overlong.chop(1);
    // The cut falls inside the run of y, so this part is neither valid JSON nor a finished line.
    append(path, overlong.left(1050000));
    EXPECT_EQ(inputSum(*log.scan()), 7);
    append(path, overlong.mid(1050000) + "\n" + reply("after", 1000));
    // The 100 is lost with its line, but the line feed ends the skipping, and the next reply
    // counts: 7 + 1000. Taking the tail for a line of its own must not disturb that.
    EXPECT_EQ(inputSum(*log.scan()), 1007);
}

TEST(ClaudeCodeLogIncremental, SessionsAreKeyedByTheirFullPath)
{
    const QString root = testenv::freshDir();
    const QString a = claudeFile(root, "alpha", "same");
    const QString b = claudeFile(root, "beta", "same");
    testenv::writeFile(a, reply("a", 1));
    // The same reply in two files counts in each.
    testenv::writeFile(b, reply("b", 2) + reply("a", 1));
    ClaudeCodeLog log = reader(root);
    auto snap = log.scan();
    EXPECT_EQ(snap->sessions.size(), 2);
    // 1 from alpha and 2 + 1 from beta: duplicates are recognized within one file, not across
    // files.
    EXPECT_EQ(inputSum(*snap), 4);
    QFile::remove(a);
    snap = log.scan();
    EXPECT_EQ(snap->sessions.keys(), QList<QString> {b});
    // Removing a file takes its session and its events out of the next snapshot, while beta keeps
    // its own copy of reply a.
    EXPECT_EQ(inputSum(*snap), 3);
    append(b, reply("c", 4));
    EXPECT_EQ(inputSum(*log.scan()), 7);
}

TEST(ClaudeCodeLogDiscovery, OnlyRecentFilesWithExactExtensionsUnderTheRoot)
{
    const QString root = testenv::freshDir();
    // Each candidate has its own power of two, so a wrong sum would name the file that was let in.
    testenv::writeFile(claudeFile(root, "p", "counted"), reply("a", 1));
    testenv::writeFile(root + QStringLiteral("/.claude/projects/p/upper.JSONL"), reply("b", 2));
    testenv::writeFile(root + QStringLiteral("/.claude/projects/p/deeper/sub.jsonl"), reply("c", 4));
    testenv::writeFile(root + QStringLiteral("/.claude/projects/.hidden/h.jsonl"), reply("d", 8));
    const QString old = claudeFile(root, "p", "old");
    testenv::writeFile(old, reply("e", 16));
    // The reply inside is dated ten minutes before kNow, so only the file's modification time can
    // rule it out.
    setModified(old, kNow.addDays(-31));
    const QString gem = root + QStringLiteral("/.gemini/tmp/h1/chats/session.tmp-1.json");
    // A chat without messages cannot show in the sum; the session count below is what would reveal
    // it.
    testenv::writeFile(gem, "{\"messages\":[]}");
    ClaudeCodeLog log = reader(root);
    const auto snap = log.scan();
    EXPECT_EQ(inputSum(*snap), 1);
    EXPECT_EQ(snap->sessions.size(), 1);
}

TEST(ClaudeCodeLogParsers, ClaudeRecordRules)
{
    const QString root = testenv::freshDir();
    const QString path = claudeFile(root);
    const QByteArray ts = "\"timestamp\":\"2026-03-02T10:00:00Z\"";
    QByteArray lines;
    // Sets the directory and branch that the next record, with an empty cwd and HEAD for a branch,
    // must leave as they are.
    lines += "{\"type\":\"user\"," + ts
        + ",\"cwd\":\"/w/shop\",\"gitBranch\":\"dev\",\"message\":{\"content\":\"First\"}}\n";
    lines += "{\"type\":\"user\"," + ts
        + ",\"gitBranch\":\"HEAD\",\"cwd\":\"\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":\"array\"}]}}\n";
    lines += "{\"type\":\"user\"," + ts + ",\"message\":{\"content\":\"<command-name>x</command-name>\"}}\n";
    lines += "{\"type\":\"user\"," + ts + ",\"message\":{\"content\":\"[Image #1]\"}}\n";
    // The doubled backslash puts a JSON escape in the log, not a real line feed, which would split
    // the record. Once parsed, the break is shown as a space.
    lines += "{\"type\":\"user\"," + ts + ",\"message\":{\"content\":\"Second\\nprompt\"}}\n";
    // No request id and no uuid: counted every time.
    const QByteArray anonymous = "{\"type\":\"assistant\"," + ts
        + ",\"message\":{\"id\":\"m\",\"model\":\"\",\"usage\":{\"input_tokens\":3,\"output_tokens\":1.0}}}\n";
    // Two identical lines of 3 input tokens: both count, which gives the 2 messages and the sum of
    // 6 below. Their empty model keeps modelCounts empty.
    lines += anonymous + anonymous;
    // A timestamp given as a number: the record is skipped, never dated now.
    lines += "{\"type\":\"assistant\",\"timestamp\":1772445600,\"requestId\":\"r9\",\"message\":{\"id\":\"m9\","
             "\"model\":\"claude-opus-4-6\",\"usage\":{\"input_tokens\":500}}}\n";
    // Without usage a reply is not a message, so the count stays at 2.
    lines += "{\"type\":\"assistant\"," + ts + ",\"message\":{\"id\":\"nousage\"}}\n";
    // The only text besides the type is an identifier, so a reader that took any string it found
    // would show it as a title.
    lines += "{\"type\":\"custom-title\",\"sessionId\":\"3f1c5e2a-aaaa-bbbb-cccc-1234567890ab\"}\n";
    testenv::writeFile(path, lines);
    ClaudeCodeLog log = reader(root);
    auto snap = log.scan();
    const AISessionMeta meta = snap->sessions.value(path);
    EXPECT_EQ(meta.cwd, QStringLiteral("/w/shop"));
    EXPECT_EQ(meta.branch, QStringLiteral("dev"));
    EXPECT_EQ(meta.firstPrompt, QStringLiteral("First"));
    EXPECT_EQ(meta.lastPrompt, QStringLiteral("Second prompt"));
    EXPECT_EQ(meta.messages, 2);
    EXPECT_TRUE(meta.modelCounts.isEmpty());
    EXPECT_EQ(inputSum(*snap), 6);
    // A title is never taken from an identifier or the record's type.
    EXPECT_FALSE(meta.title.has_value());

    // The title arrives in an append, so it is added to a session whose earlier lines are not read
    // again.
    append(path, "{\"type\":\"ai-title\",\"sessionId\":\"x\",\"uuid\":\"u-1234\",\"text\":\"Checkout rewrite\"}\n");
    snap = log.scan();
    EXPECT_EQ(snap->sessions.value(path).title, QStringLiteral("Checkout rewrite"));
    // An empty customTitle neither clears the title already known nor lets the neighbouring field
    // step in.
    append(path, "{\"type\":\"custom-title\",\"customTitle\":\"\",\"title\":\"ignored\"}\n");
    snap = log.scan();
    EXPECT_EQ(snap->sessions.value(path).title, QStringLiteral("Checkout rewrite"));
}

TEST(ClaudeCodeLogParsers, UndatedRecordsStillAdvanceDeduplicationAndCodexTotals)
{
    const QString root = testenv::freshDir();
    // A Claude reply without a usable timestamp: not counted, yet its key is seen, so the same
    // reply written again with a date is still a duplicate.
    const QString claude = claudeFile(root);
    testenv::writeFile(claude,
        "{\"type\":\"assistant\",\"requestId\":\"r1\",\"message\":{\"id\":\"m1\",\"model\":"
        "\"claude-sonnet-4-5\",\"usage\":{\"input_tokens\":500}}}\n");
    setModified(claude, kNow.addSecs(-60));

    // A Codex total without a timestamp: no record, but the running base moves to it, so the
    // next dated total counts only what came after.
    const QString codex = root + QStringLiteral("/.codex/sessions/2026/03/02/rollout-a.jsonl");
    // Codex logs running totals, not amounts per reply, so each record is the difference from the
    // total before it. A null stamp leaves the timestamp field out.
    auto total = [](const char *stamp, int input, int output) {
        QByteArray line = "{";
        if (stamp)
            line += "\"timestamp\":\"" + QByteArray(stamp) + "\",";
        return line
            + "\"type\":\"event_msg\",\"payload\":{\"type\":\"token_count\",\"info\":{"
              "\"total_token_usage\":{\"input_tokens\":"
            + QByteArray::number(input) + ",\"cached_input_tokens\":0,\"output_tokens\":" + QByteArray::number(output)
            + "},\"model\":\"gpt-5-codex\"}}}\n";
    };
    testenv::writeFile(codex, total(nullptr, 1000, 100) + total("2026-03-02T12:00:00Z", 1200, 130));
    setModified(codex, kNow.addSecs(-60));

    ClaudeCodeLog log = reader(root);
    auto snap = log.scan();
    EXPECT_EQ(snap->sessions.value(claude).messages, 0);
    EXPECT_TRUE(snap->sessions.value(claude).modelCounts.isEmpty());
    // 1200 - 1000 = 200 input and 130 - 100 = 30 output. Had the undated total been ignored
    // altogether, the record would hold 1200 and 130.
    const std::vector<Tuple> codexOnly {{codex, QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch(),
        200, 30, 0, 0, QStringLiteral("gpt-5-codex")}};
    EXPECT_EQ(collect(*snap), codexOnly);
    EXPECT_EQ(snap->sessions.value(codex).messages, 1);

    // The replacement turns the request id into r1, so message id and request id both match the
    // undated reply from the first scan.
    append(claude, reply("m1", 500).replace("req_m1", "r1"));
    append(claude, reply("m2", 7));
    snap = log.scan();
    // 200 from Codex and 7 from m2; the dated copy of m1 would have added 500.
    EXPECT_EQ(inputSum(*snap), 200 + 7);
    EXPECT_EQ(snap->sessions.value(claude).messages, 1);
}

TEST(ClaudeCodeLogParsers, GeminiChatsRebuildOnANewModificationTime)
{
    const QString root = testenv::freshDir();
    const QString dir = root + QStringLiteral("/.gemini/tmp/abc123");
    const QString chat = dir + QStringLiteral("/chats/session-1.json");
    // Builds one message as JSON without a line feed: a .json chat is a single document, so
    // messages are joined by commas inside an array.
    auto message = [](const char *id, int input, int output) {
        return QByteArray("{\"id\":\"") + id
            + "\",\"timestamp\":\"2026-03-02T09:00:00Z\",\"type\":\"gemini\","
              "\"model\":\"gemini-2.5-pro\",\"tokens\":{\"input\":"
            + QByteArray::number(input) + ",\"cached\":0,\"output\":" + QByteArray::number(output)
            + ",\"thoughts\":0}}";
    };
    testenv::writeFile(chat, "{\"summary\":\"Flaky\",\"messages\":[" + message("m1", 10, 1) + "]}");
    setModified(chat, kNow.addSecs(-300));
    ClaudeCodeLog log = reader(root);
    auto snap = log.scan();
    EXPECT_EQ(inputSum(*snap), 10);
    EXPECT_EQ(snap->sessions.value(chat).cwd, QStringLiteral("abc123")); // no .project_root: the hash
    EXPECT_EQ(snap->sessions.value(chat).title, QStringLiteral("Flaky"));

    // Rewritten with the same modification time: not read again.
    testenv::writeFile(chat, "{\"messages\":[" + message("m1", 10, 1) + "," + message("m2", 20, 1) + "]}");
    // The file is larger now, yet the old date hides the change: for these chats the modification
    // time decides, where a line log goes by its growth too.
    setModified(chat, kNow.addSecs(-300));
    EXPECT_EQ(inputSum(*log.scan()), 10);
    // A new time: rebuilt from scratch, so m1 is not counted twice.
    setModified(chat, kNow.addSecs(-200));
    snap = log.scan();
    EXPECT_EQ(inputSum(*snap), 30);
    EXPECT_EQ(snap->sessions.value(chat).messages, 2);
    // The new contents have no summary, so the old title goes as well: a rebuild keeps nothing of
    // the earlier reading.
    EXPECT_FALSE(snap->sessions.value(chat).title.has_value());

    // Caught half-written (yet not smaller, which would start it over): the last good reading
    // stays, and the file is read again at the next scan.
    const QByteArray full
        = "{\"summary\":\"Later\",\"messages\":[" + message("m1", 10, 1) + "," + message("m3", 40, 1) + "]}";
    // The last 30 bytes become spaces, which keeps the full size but leaves the JSON without its
    // end, so it cannot parse.
    testenv::writeFile(chat, full.left(full.size() - 30) + QByteArray(30, ' '));
    setModified(chat, kNow.addSecs(-150));
    EXPECT_EQ(inputSum(*log.scan()), 30);
    testenv::writeFile(chat, full);
    snap = log.scan();
    // 10 + 40: m2 is gone from the chat and so from the sum.
    EXPECT_EQ(inputSum(*snap), 50);
    EXPECT_EQ(snap->sessions.value(chat).title, QStringLiteral("Later"));
    // A message that is not an object: no message counts, the rest of the chat does.
    testenv::writeFile(chat, "{\"summary\":\"Odd\",\"messages\":[" + message("m4", 80, 1) + ",3]}");
    setModified(chat, kNow.addSecs(-140));
    snap = log.scan();
    EXPECT_EQ(inputSum(*snap), 0); // messages only when all are objects
    EXPECT_EQ(snap->sessions.value(chat).title, QStringLiteral("Odd"));

    // Replies with no tokens give no record but widen the span; zero-token replies stay uncounted.
    const QString lines = dir + QStringLiteral("/chats/session-2.jsonl");
    testenv::writeFile(lines,
        "{\"sessionId\":\"s\",\"startTime\":\"2026-03-02T08:00:00Z\",\"kind\":\"subagent\"}\n"
        "{\"id\":\"z\",\"timestamp\":\"2026-03-02T08:30:00Z\",\"type\":\"gemini\",\"tokens\":"
        "{\"input\":0,\"output\":0,\"thoughts\":0}}\n");
    setModified(lines, kNow.addSecs(-100));
    snap = log.scan();
    const AISessionMeta meta = snap->sessions.value(lines);
    // The header line has no summary; its kind supplies the title.
    EXPECT_EQ(meta.title, QStringLiteral("Subagent"));
    EXPECT_EQ(meta.messages, 0);
    // The last time comes from the reply with zero tokens, half an hour after the start time,
    // although it does not count as a message.
    EXPECT_EQ(meta.lastTimestampMs, QDateTime(QDate(2026, 3, 2), QTime(8, 30), Qt::UTC).toMSecsSinceEpoch());
}

TEST(ClaudeCodeLogParsers, GeminiProjectRootFromItsFile)
{
    const QString dir = testenv::freshDir() + QStringLiteral("/.gemini/tmp/hash9");
    testenv::writeFile(dir + QStringLiteral("/.project_root"), "  /home/dev/site \n");
    // The chat lies a directory deeper than usual, so the project directory has to be found from
    // the path, not a fixed number of steps up. The file's contents come back trimmed.
    EXPECT_EQ(ClaudeCodeLog::geminiProjectRoot(FileSource::system(), dir + QStringLiteral("/chats/deep/x.json")),
        QStringLiteral("/home/dev/site"));
    // Only white space is as good as no root, so the name of the directory stands in.
    testenv::writeFile(dir + QStringLiteral("/.project_root"), "   \n");
    EXPECT_EQ(ClaudeCodeLog::geminiProjectRoot(FileSource::system(), dir + QStringLiteral("/chats/x.json")),
        QStringLiteral("hash9"));
}

// A prompt or title pasted with megabytes of output shows as any long one does, cut by characters.
TEST(ClaudeCodeLogParsers, LongPromptsAndTitlesAreCutLikeShortOnes)
{
    const QString root = testenv::freshDir();
    const QString path = claudeFile(root);
    // Leading spaces, a character of several bytes and a line break all fall within the part that
    // is kept, so a cut by bytes or before tidying would give another result.
    const QString prompt = QStringLiteral("  Please review this log ✓\n") + QString(3 << 20, QLatin1Char('x'));
    // Two bytes each in UTF-8, so the title is 2 Mi characters but 4 MiB in the log.
    const QString title = QStringLiteral("é").repeated(2 << 20);
    QByteArray lines = "{\"type\":\"user\",\"timestamp\":\"2026-03-02T10:00:00Z\",\"message\":{\"content\":\""
        + prompt.toUtf8().replace("\n", "\\n") + "\"}}\n";
    lines += "{\"type\":\"custom-title\",\"customTitle\":\"" + title.toUtf8() + "\"}\n";
    testenv::writeFile(path, lines);
    ClaudeCodeLog log = reader(root);
    const AISessionMeta meta = log.scan()->sessions.value(path);
    // The short-text function applied to the whole prompt is the reference; the reader must reach
    // the same result.
    EXPECT_EQ(meta.firstPrompt, LogText::singleLine(prompt));
    EXPECT_EQ(meta.firstPrompt->size(), 90);
    EXPECT_EQ(meta.title, LogText::singleLine(title));
}

// A read that fails part way is not the end of the file: the next scan goes on from there, and
// every reply counts once.
TEST(ClaudeCodeLogIncremental, AReadThatFailsGoesOnAtTheNextScan)
{
    FakeFileSource files;
    const std::string path = "/home/u/.claude/projects/p/s1.jsonl";
    // The fake source takes nanoseconds, hence milliseconds times 1000000.
    const qint64 modified = kNow.addSecs(-60).toMSecsSinceEpoch() * 1000000;
    const QByteArray first = reply("a", 1);
    // Reads fail 20 bytes into the second line: the first reply is complete, the second is broken
    // off.
    files.put(path, (first + reply("b", 2) + reply("c", 4)).toStdString(), modified).failReadsFrom = first.size() + 20;
    ClaudeCodeLog log = reader(QStringLiteral("/home/u"), 1, files);
    auto snap = log.scan();
    EXPECT_EQ(inputSum(*snap), 1);
    EXPECT_EQ(snap->sessions.size(), 1);
    // Size and date are unchanged, so the scan must go on because it stopped short of the end, not
    // because the file looks new.
    files.find(path)->failReadsFrom = -1;
    EXPECT_EQ(inputSum(*log.scan()), 7);
    EXPECT_EQ(inputSum(*log.scan()), 7);

    // A file that cannot be opened yields nothing new, and its session stays.
    files.append(path, reply("d", 8).toStdString(), modified + 1000);
    files.find(path)->openFails = true;
    snap = log.scan();
    EXPECT_EQ(inputSum(*snap), 7);
    EXPECT_EQ(snap->sessions.size(), 1);
    files.find(path)->openFails = false;
    // 7 + 8: the failed opening must not have marked the new bytes as read.
    EXPECT_EQ(inputSum(*log.scan()), 15);
}

// A FIFO or a device where a log or a project's root file should be is never waited for nor read.
TEST(ClaudeCodeLogDiscovery, FilesThatAreNotRegularAreNeverWaitedFor)
{
    const QString root = testenv::freshDir();
    const QString hash = root + QStringLiteral("/.gemini/tmp/h1");
    const QString chat = hash + QStringLiteral("/chats/session-1.jsonl");
    testenv::writeFile(chat, "{\"sessionId\":\"s\",\"startTime\":\"2026-03-02T08:00:00Z\"}\n");
    setModified(chat, kNow.addSecs(-60));
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // mistake shows as a test that hangs.
    ASSERT_EQ(::mkfifo(QFile::encodeName(hash + QStringLiteral("/.project_root")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(hash + QStringLiteral("/chats/session-2.json")).constData(), 0600), 0);
    const QString other = root + QStringLiteral("/.gemini/tmp/h2");
    testenv::writeFile(other + QStringLiteral("/chats/session-3.jsonl"), "{}\n");
    setModified(other + QStringLiteral("/chats/session-3.jsonl"), kNow.addSecs(-60));
    // The link leads to a device that never ends: it opens at once, but reading to the end would
    // not finish.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(other + QStringLiteral("/.project_root")).constData()), 0);

    ClaudeCodeLog log = reader(root);
    const auto snap = log.scan();
    // The two regular chats; the FIFO named like a chat gives no session. Both projects fall back
    // to their directory names.
    EXPECT_EQ(snap->sessions.size(), 2);
    EXPECT_EQ(snap->sessions.value(chat).cwd, QStringLiteral("h1"));
    EXPECT_EQ(snap->sessions.value(other + QStringLiteral("/chats/session-3.jsonl")).cwd, QStringLiteral("h2"));
}
