/*
 * Reduces each day's totals to a date and token pair, dropping the cost, and passes the list on in
 * one call.
 */
#include "agents/usage_recorder.h"

#include "core/wrapped_history.h"

namespace UsageRecorder {

void recordDayTotals(WrappedHistory &history, const QList<AIDayTotals> &days)
{
    QList<QPair<QDateTime, qint64>> totals;
    totals.reserve(days.size());
    for (const AIDayTotals &d : days)
        totals.append({d.date, d.tokens});
    history.recordAITokens(totals);
}

} // namespace UsageRecorder
