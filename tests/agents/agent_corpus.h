#pragma once

#include "agents/agent_types.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// A deterministic generator of agent session logs in the three formats, which also returns the
// usage records a correct reader must find. Used by the tests (small corpora) and by the
// benchmarks (large ones, written to /tmp).
namespace AgentCorpus {

struct Options
{
    QString root; // the folder that plays HOME
    QDateTime now; // records lie in the days before this moment
    quint32 seed = 1;
    int days = 7; // spread of the sessions
    int claudeSessions = 6;
    int codexSessions = 2;
    int geminiSessions = 2; // half as whole-file chats, half as line logs
    int repliesPerSession = 20;
    int toolOutputBytes = 300; // length of the tool output text in tool-result lines
    bool noise = true; // malformed, blank, undated, duplicated and stale lines and files
    int longLineBytes = 0; // when set, the first Claude Code log holds one tool output this long
};

struct Record
{
    QString path;
    AgentTool tool = AgentTool::claudeCode;
    qint64 timestampMs = 0;
    QString model;
    qint64 input = 0;
    qint64 output = 0;
    qint64 cacheRead = 0;
    qint64 cacheWrite = 0;
    [[nodiscard]] qint64 tokens() const { return input + output + cacheRead + cacheWrite; }
    [[nodiscard]] double cost() const;
};

struct Truth
{
    QList<Record> records; // every record a reader must count
    QHash<QString, QString> cwds; // session path -> project folder
    QList<QString> ignoredPaths; // files outside the 30-day window
    qint64 bytes = 0; // bytes written
};

[[nodiscard]] Truth generate(const Options &options);

// One Claude Code reply line (the reader de-duplicates repeats of the same id and request).
[[nodiscard]] QByteArray claudeAssistantLine(const QString &timestamp, const QString &messageId,
    const QString &requestId, const QString &model, qint64 input, qint64 output, qint64 cacheRead, qint64 cacheWrite);
[[nodiscard]] QString isoTime(qint64 ms);

} // namespace AgentCorpus
