#include "agents/agent_types.h"

#include "core/enum_table.h"

#include <limits>

namespace {

struct ToolInfo
{
    AgentTool value;
    const char *raw;
    const char *displayName;
};

constexpr EnumTable kTools {std::to_array<ToolInfo>({
    {AgentTool::claudeCode, "claudeCode", "Claude Code"},
    {AgentTool::codex, "codex", "Codex"},
    {AgentTool::gemini, "gemini", "Gemini CLI"},
})};
static_assert(kTools.inDeclarationOrder());

} // namespace

namespace AgentTools {

QString rawValue(AgentTool tool)
{
    return kTools.rawValue(tool);
}

std::optional<AgentTool> fromRawValue(const QString &raw)
{
    return kTools.fromRawValue(raw);
}

QString displayName(AgentTool tool)
{
    return QString::fromUtf8(kTools[tool].displayName);
}

} // namespace AgentTools

AIUsageRecords::AIUsageRecords(const std::vector<AIUsageEvent> &events)
{
    m_packed.reserve(events.size());
    for (const AIUsageEvent &e : events)
        push_back(e);
}

void AIUsageRecords::push_back(const AIUsageEvent &e)
{
    if (m_packed.empty()) {
        m_session = e.session;
        m_tool = e.tool;
    }
    constexpr qint64 kTimeLimit = qint64(1) << 47;
    auto fits = [](qint64 n) { return n >= 0 && n <= qint64(std::numeric_limits<quint32>::max()); };
    const bool packs = e.session == m_session && e.tool == m_tool && e.model != kWide && e.timestampMs >= -kTimeLimit
        && e.timestampMs < kTimeLimit && fits(e.input) && fits(e.output) && fits(e.cacheRead) && fits(e.cacheWrite);
    Packed p;
    if (packs) {
        p.timeLow = quint32(quint64(e.timestampMs));
        p.timeHigh = qint16(e.timestampMs >> 32);
        p.model = e.model;
        p.input = quint32(e.input);
        p.output = quint32(e.output);
        p.cacheRead = quint32(e.cacheRead);
        p.cacheWrite = quint32(e.cacheWrite);
    } else {
        p.model = kWide;
        p.input = quint32(m_wide.size());
        m_wide.push_back(e);
    }
    m_packed.push_back(p);
}

void AIUsageRecords::append(const AIUsageRecords &more)
{
    for (size_t i = 0; i < more.size(); ++i)
        push_back(more.at(i));
}

void AIUsageRecords::shrink_to_fit()
{
    m_packed.shrink_to_fit();
    m_wide.shrink_to_fit();
}

size_t AIUsageRecords::spareBytes() const
{
    return (m_packed.capacity() - m_packed.size()) * sizeof(Packed)
        + (m_wide.capacity() - m_wide.size()) * sizeof(AIUsageEvent);
}

size_t AIUsageRecords::heapBytes() const
{
    return m_packed.capacity() * sizeof(Packed) + m_wide.capacity() * sizeof(AIUsageEvent);
}
