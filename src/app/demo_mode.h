#pragma once

// Whether this run is a demo: sample data in every tool, and nothing outside the app touched.
// Read by the one place that chooses the app's back-ends and stores, and by nothing else.
namespace DemoMode {

// PERCHKIT_DEMO is exactly "1"; read once, at the first call.
[[nodiscard]] bool isOn();
// The same, read from the environment as it is now.
[[nodiscard]] bool fromEnvironment();

} // namespace DemoMode
