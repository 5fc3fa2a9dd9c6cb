#pragma once

#include "insights/wrapped_summary.h"

class AIUsageModel;
class CursorMileage;
class ScreenTimeTracker;
class WrappedHistory;

// The recap figures from the app's own stores: the recap history, cursor mileage, screen time
// and the AI usage model.
namespace WrappedSources {

// The stores the figures are read from; each must outlive the sources made over it.
struct Stores
{
    WrappedHistory &history;
    CursorMileage &mileage;
    ScreenTimeTracker &screenTime;
    AIUsageModel &usage;
};

// samples: the demo's figures instead.
[[nodiscard]] WrappedSummary::Sources app(const Stores &stores, bool samples);
} // namespace WrappedSources
