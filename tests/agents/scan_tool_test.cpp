/*
 * Runs the scan program as a child process over log files and compares the JSON it prints with
 * sums known to the test. The first test adds up the corpus generator's own records by day, agent
 * and session; the second writes six huge replies by hand to reach the 64-bit limit. Both pass a
 * fixed --now, so the scanned window does not depend on the day the suite runs.
 */
#include "agent_corpus.h"
#include "support/child_process.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <limits>

TEST(VelmoraAgentScan, PrintsEveryDayAgentAndSessionOfTheWindow)
{
    const QString root = testenv::freshDir(QStringLiteral("tool"));
    const QDateTime now(QDate(2026, 3, 2), QTime(18, 0));
    AgentCorpus::Options o;
    o.root = root;
    o.now = now;
    o.days = 20;
    const auto truth = AgentCorpus::generate(o);
    testenv::ChildProcess tool;
    // The time is local and ISODate writes it without an offset, so the child must read it in the
    // same time zone to mean the same moment.
    tool.start(QStringLiteral(VELMORA_AGENT_SCAN), {root, QStringLiteral("--now"), now.toString(Qt::ISODate)});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QJsonObject out = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();

    QMap<QString, qint64> days;
    QHash<QString, qint64> agents;
    QHash<QString, qint64> sessions;
    // Days are cut at local midnight, because fromMSecsSinceEpoch gives local time. Sessions are
    // keyed by the path of their log file.
    for (const auto &r : truth.records) {
        days[QDateTime::fromMSecsSinceEpoch(r.timestampMs).date().toString(Qt::ISODate)] += r.tokens();
        agents[AgentTools::rawValue(r.tool)] += r.tokens();
        sessions[r.path] += r.tokens();
    }
    const QJsonArray dayList = out.value(QStringLiteral("days")).toArray();
    // The loop below walks the printed days, so a day left out would go unnoticed without this
    // comparison of sizes.
    ASSERT_EQ(dayList.size(), days.size());
    EXPECT_GT(dayList.size(), 7); // the whole window, not only the last week
    for (const QJsonValue &d : dayList) {
        const QJsonObject day = d.toObject();
        // A double holds whole numbers exactly up to 2^53. The limit test below reads with
        // toInteger instead, since 2^63 - 1 would be rounded.
        EXPECT_EQ(qint64(day.value(QStringLiteral("tokens")).toDouble()),
            days.value(day.value(QStringLiteral("date")).toString()));
    }
    const QJsonObject agentMap = out.value(QStringLiteral("agents")).toObject();
    // Walks the expected agents, so one missing from the output reads as 0 and fails against its
    // sum.
    for (auto it = agents.cbegin(); it != agents.cend(); ++it)
        EXPECT_EQ(qint64(agentMap.value(it.key()).toObject().value(QStringLiteral("tokens")).toDouble()), it.value());
    const QJsonObject sessionMap = out.value(QStringLiteral("sessions")).toObject();
    EXPECT_EQ(sessionMap.size(), truth.cwds.size());
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it)
        EXPECT_EQ(qint64(sessionMap.value(it.key()).toObject().value(QStringLiteral("tokens")).toDouble()), it.value());
    EXPECT_TRUE(out.value(QStringLiteral("models")).toObject().contains(QStringLiteral("gpt-5-codex")));
    EXPECT_TRUE(out.contains(QStringLiteral("scanMs")));
}

TEST(VelmoraAgentScan, SumsStopAtTheLargestCount)
{
    // Six replies of the 64-bit limit each: every sum the tool prints stops there, never wraps.
    const QString root = testenv::freshDir(QStringLiteral("limit"));
    const QString path = root + QStringLiteral("/.claude/projects/-w/limit.jsonl");
    QByteArray lines;
    // Each reply has its own message id, request id and minute, 10:00 to 10:05, so no two lines
    // describe the same reply.
    for (int i = 0; i < 6; ++i)
        lines += AgentCorpus::claudeAssistantLine(QStringLiteral("2026-03-02T10:0%1:00Z").arg(i),
                     QStringLiteral("m%1").arg(i), QStringLiteral("r%1").arg(i), QStringLiteral("claude-opus-4-6"),
                     std::numeric_limits<qint64>::max(), 0, 0, 0)
            + "\n";
    testenv::writeFile(path, lines);
    testenv::ChildProcess tool;
    tool.start(
        QStringLiteral(VELMORA_AGENT_SCAN), {root, QStringLiteral("--now"), QStringLiteral("2026-03-02T18:00:00Z")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    const QJsonObject out = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();
    const qint64 max = std::numeric_limits<qint64>::max();
    const QJsonArray days = out.value(QStringLiteral("days")).toArray();
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days.at(0).toObject().value(QStringLiteral("tokens")).toInteger(), max);
    // The first reply alone reaches the limit, so the token sum cannot tell whether the other five
    // were read; the record count can.
    EXPECT_EQ(days.at(0).toObject().value(QStringLiteral("records")).toInteger(), 6);
    EXPECT_EQ(out.value(QStringLiteral("models"))
                  .toObject()
                  .value(QStringLiteral("claude-opus-4-6"))
                  .toObject()
                  .value(QStringLiteral("tokens"))
                  .toInteger(),
        max);
    EXPECT_EQ(out.value(QStringLiteral("agents"))
                  .toObject()
                  .value(QStringLiteral("claudeCode"))
                  .toObject()
                  .value(QStringLiteral("tokens"))
                  .toInteger(),
        max);
    EXPECT_EQ(out.value(QStringLiteral("sessions"))
                  .toObject()
                  .value(path)
                  .toObject()
                  .value(QStringLiteral("tokens"))
                  .toInteger(),
        max);
}
