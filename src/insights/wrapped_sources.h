#pragma once

#include "insights/wrapped_summary.h"

// The recap figures from the app's own stores: the recap history, cursor mileage, screen time
// and the AI usage model.
namespace WrappedSources {
// samples: the demo's figures instead.
[[nodiscard]] WrappedSummary::Sources app(bool samples);
} // namespace WrappedSources
