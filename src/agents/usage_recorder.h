#pragma once

#include "agents/usage_aggregation.h"

class WrappedHistory;

// Hands the running day totals to the recap history, which keeps each day's largest value.
namespace UsageRecorder {
void recordDayTotals(WrappedHistory &history, const QList<AIDayTotals> &days);
} // namespace UsageRecorder
