#pragma once

#include "insights/wrapped_summary.h"

#include <functional>

class AIUsageModel;
class Mileage;
class ScreenTime;
class WrappedHistory;

// The recap figures from the app's own stores: the recap history, cursor mileage, screen time
// and the AI usage model.
namespace WrappedSources {

// The stores the figures are read from; each must outlive the sources made over it.
struct Stores
{
    WrappedHistory &history;
    Mileage &mileage;
    ScreenTime &screenTime;
    AIUsageModel &usage;
};

// Which figures the recaps show, made over the stores; the app's root chooses.
using Make = std::function<WrappedSummary::Sources(const Stores &stores)>;

// Everything as the stores keep it.
[[nodiscard]] WrappedSummary::Sources app(const Stores &stores);
// A demo's: fixed focus, meetings and tokens for each period, the rest from the (demo) stores.
[[nodiscard]] WrappedSummary::Sources demo(const Stores &stores);
} // namespace WrappedSources
