#pragma once

#include "agents/log_text.h"
#include "agents/record_scanner.h"

#include <QString>

#include <optional>
#include <string_view>

// What the agents' log readers share: the names they read records by and small reads of a record.
namespace AgentLogRead {

using RecordScan::Field;
using RecordScan::Kind;
using RecordScan::Record;
using RecordScan::Schema;
using RecordScan::Take;

inline bool isString(const Record &r, int slot)
{
    return r.has(slot, Kind::string);
}

inline std::string_view text(const Record &r, int slot)
{
    return isString(r, slot) ? std::string_view(r[slot].text) : std::string_view();
}

inline std::optional<qint64> date(const Record &r, int slot)
{
    if (!isString(r, slot))
        return std::nullopt;
    return LogText::parseTimestamp(r[slot].text);
}

inline QString qstr(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

} // namespace AgentLogRead
