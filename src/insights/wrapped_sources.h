#pragma once

#include "insights/wrapped_summary.h"

// The recap figures from the app's own stores: the recap history, cursor mileage, screen time
// and the AI usage model.
namespace WrappedSources {
[[nodiscard]] WrappedSummary::Sources app();
} // namespace WrappedSources
