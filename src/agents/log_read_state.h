#pragma once

#include "agents/agent_types.h"
#include "agents/claude_code_log.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The state the log reader keeps between scans, shared by the parsers of each log format.
namespace AgentLogRead {

// Open-addressing set of 64-bit key hashes: 16 bytes per key at most, against ~100 for a set of
// strings. Equal hashes of different keys would merge two replies; at 64 bits that needs
// billions of replies in one file.
class HashSet64
{
public:
    bool insert(quint64 h)
    {
        if (h == 0)
            h = 1; // 0 marks an empty slot
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        size_t mask = m_slots.size() - 1;
        for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == h)
                return false;
            if (m_slots[i] == 0) {
                m_slots[i] = h;
                ++m_count;
                return true;
            }
        }
    }
    [[nodiscard]] size_t bytes() const { return m_slots.capacity() * sizeof(quint64); }
    [[nodiscard]] bool empty() const { return m_count == 0; }
    template <typename F> void forEach(F &&f) const
    {
        for (quint64 h : m_slots)
            if (h != 0)
                f(h);
    }

private:
    void grow()
    {
        std::vector<quint64> old = std::move(m_slots);
        m_slots.assign(old.empty() ? 64 : old.size() * 2, 0);
        m_count = 0;
        for (quint64 h : old)
            if (h != 0)
                insert(h);
    }
    std::vector<quint64> m_slots;
    size_t m_count = 0;
};

// The key hashes of one file: a sorted array (8 bytes a key) and a set of those found by the
// read in progress, merged into the array when the read ends.
class KeySet
{
public:
    bool insert(quint64 h)
    {
        if (h == 0)
            h = 1;
        if (std::binary_search(m_sorted.begin(), m_sorted.end(), h))
            return false;
        return m_fresh.insert(h);
    }
    void commit()
    {
        if (m_fresh.empty())
            return;
        std::vector<quint64> fresh;
        m_fresh.forEach([&fresh](quint64 h) { fresh.push_back(h); });
        std::sort(fresh.begin(), fresh.end());
        std::vector<quint64> merged;
        merged.reserve(m_sorted.size() + fresh.size());
        std::merge(m_sorted.begin(), m_sorted.end(), fresh.begin(), fresh.end(), std::back_inserter(merged));
        m_sorted = std::move(merged);
        m_fresh = HashSet64();
    }
    [[nodiscard]] size_t bytes() const { return m_sorted.capacity() * sizeof(quint64) + m_fresh.bytes(); }

private:
    std::vector<quint64> m_sorted;
    HashSet64 m_fresh;
};

// Model identifiers, shared by every file of the reader.
class ModelTable
{
public:
    quint16 intern(std::string_view name)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_index.find(std::string(name));
        if (it != m_index.end())
            return it->second;
        if (m_names.size() >= 0xFFFF)
            return quint16(0xFFFE);
        const auto idx = quint16(m_names.size());
        m_names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
        m_index.emplace(std::string(name), idx);
        return idx;
    }
    QList<QString> names()
    {
        std::lock_guard lock(m_mutex);
        return m_names;
    }
    QString name(quint16 idx)
    {
        std::lock_guard lock(m_mutex);
        return m_names.value(idx);
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, quint16> m_index;
    QList<QString> m_names;
};

// Project folders and branch names, one copy each however many sessions share them.
class TextPool
{
public:
    QString intern(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_texts.find(std::string(text));
        if (it != m_texts.end())
            return it->second;
        const QString copy = QString::fromUtf8(text.data(), qsizetype(text.size()));
        m_texts.emplace(std::string(text), copy);
        return copy;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, QString> m_texts;
};

// What the parsers of every file intern into: model names and the texts many sessions share.
struct LogPools
{
    ModelTable models;
    TextPool texts;
};

} // namespace AgentLogRead

struct ClaudeCodeLog::FileState
{
    std::string path;
    AgentTool tool = AgentTool::claudeCode;
    bool wholeJson = false;
    quint32 index = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 offset = 0;
    std::string carry;
    bool discarding = false; // dropping the rest of an overlong line until its line feed
    AgentLogRead::KeySet seen;
    std::optional<std::array<qint64, 3>> codexLastTotal;
    std::unordered_map<std::string, AIUsageEvent> geminiEvents;
    std::optional<qint64> jsonModifiedNs;
    std::shared_ptr<AIUsageRecords> events = std::make_shared<AIUsageRecords>();
    AIUsageRecords *fresh = nullptr; // the records found by the read in progress
    std::vector<std::pair<quint16, qint64>> modelCounts;
    std::string lastCwd;
    std::string lastBranch;
    std::string lastModel;
    quint16 lastModelIdx = 0;
    bool hasLastModel = false;
    AISessionMeta meta;
    AIUsageChunk published; // records at or after the cutoff, as handed to snapshots
    bool dirty = true;

    void resetContent()
    {
        offset = 0;
        carry.clear();
        discarding = false;
        seen = AgentLogRead::KeySet();
        codexLastTotal.reset();
        geminiEvents.clear();
        jsonModifiedNs.reset();
        events = std::make_shared<AIUsageRecords>();
        modelCounts.clear();
        lastCwd.clear();
        lastBranch.clear();
        hasLastModel = false;
        dirty = true;
    }

    AIUsageRecords &mutableEvents()
    {
        if (events.use_count() > 1)
            events = std::make_shared<AIUsageRecords>(*events);
        return *events;
    }

    // The index of a model's name; a file's replies mostly name the model of the one before.
    quint16 modelIndex(AgentLogRead::ModelTable &models, std::string_view model)
    {
        if (hasLastModel && lastModel == model)
            return lastModelIdx;
        lastModel.assign(model);
        lastModelIdx = models.intern(model);
        hasLastModel = true;
        return lastModelIdx;
    }

    void countModel(quint16 idx)
    {
        for (auto &[m, n] : modelCounts)
            if (m == idx) {
                ++n;
                return;
            }
        modelCounts.emplace_back(idx, 1);
    }
};
