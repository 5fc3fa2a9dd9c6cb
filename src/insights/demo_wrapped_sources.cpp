/*
 * Builds the recap's sources for a demo: the period history comes from constants, while distances,
 * screen time and the top project are passed on to the given stores when asked for.
 */
#include "agents/ai_usage_model.h"
#include "insights/mileage.h"
#include "insights/screen_time.h"
#include "insights/wrapped_sources.h"

namespace {

constexpr qint64 kMonthBlocks = 64;
constexpr qint64 kWeekBlocks = 17;
constexpr qint64 kMonthMeetings = 23;
constexpr qint64 kWeekMeetings = 6;
constexpr qint64 kMinutesPerBlock = 25;
constexpr qint64 kFocusDayMinutes = 150;
constexpr qint64 kMonthTokens = 312'000'000;
constexpr qint64 kWeekTokens = 86'000'000;

} // namespace

WrappedSummary::Sources WrappedSources::demo(const Stores &stores)
{
    WrappedSummary::Sources s;
    Mileage &mileage = stores.mileage;
    ScreenTime &screenTime = stores.screenTime;
    AIUsageModel &usage = stores.usage;
    s.periodHistory = [](WrappedPeriod period, const QDateTime &start) {
        const bool month = WrappedPeriods::isMonth(period);
        WrappedSummary::PeriodHistory h;
        h.focusBlocks = month ? kMonthBlocks : kWeekBlocks;
        // Derived from the blocks so the two always agree: 64 blocks make 1600 minutes, 17 make
        // 425.
        h.focusMinutes = h.focusBlocks * kMinutesPerBlock;
        h.meetingsJoined = month ? kMonthMeetings : kWeekMeetings;
        h.aiTokens = month ? kMonthTokens : kWeekTokens;
        // The single focus day is the second day of the period.
        h.focusDays = {{start.date().addDays(1), kFocusDayMinutes}};
        return h;
    };
    // These captures refer to the stores' objects, not to the local names, so they hold after the
    // return but only while those objects live.
    s.cursorMeters = [&mileage](const QDateTime &from, const QDateTime &to) { return mileage.meters(from, to); };
    s.screenTime = [&screenTime](const QDateTime &from, const QDateTime &to) { return screenTime.usage(from, to); };
    s.topProject = [&usage](const QDateTime &from, const QDateTime &to) { return usage.topProject(from, to); };
    return s;
}
