// Agent logs: the input is laid down as a Claude Code log, a Codex log and both Gemini forms,
// scanned, and the snapshot summed as the AI page does.
#include "agents/claude_code_log.h"
#include "agents/usage_aggregation.h"
#include "fuzz_support.h"
#include "platform/files/file_source.h"

#include <QDateTime>
#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const QString root = fuzz::folder() + QStringLiteral("/home");
    QDir(root).removeRecursively();
    const QByteArray text = fuzz::bytes(data, size);
    fuzz::writeFile(root + QStringLiteral("/.claude/projects/-src-app/a.jsonl"), text);
    fuzz::writeFile(root + QStringLiteral("/.codex/sessions/2026/03/02/rollout-a.jsonl"), text);
    fuzz::writeFile(root + QStringLiteral("/.gemini/tmp/abc/chats/session-1.jsonl"), text);
    fuzz::writeFile(root + QStringLiteral("/.gemini/tmp/abc/chats/session-2.json"), text);

    const QDateTime now = QDateTime::currentDateTimeUtc();
    ClaudeCodeLog log(FileSource::system(), [now] { return now.toMSecsSinceEpoch(); }, {.root = root, .threads = 1});
    const AILogSnapshotPtr snapshot = log.scan();
    if (!snapshot)
        return 0;
    const QSet<AgentTool> alive {AgentTool::claudeCode, AgentTool::codex, AgentTool::gemini};
    (void)UsageAggregation::compute(*snapshot, alive, 1000000, now);
    const qint64 month = UsageAggregation::tokens(*snapshot, now.addDays(-30), now.addDays(1));
    FUZZ_CHECK(month >= 0);
    (void)UsageAggregation::topProject(*snapshot, now.addDays(-30), now.addDays(1));
    return 0;
}
