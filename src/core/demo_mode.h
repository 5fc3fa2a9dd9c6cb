#pragma once

// The process-wide demo flag: PERCHKIT_DEMO=1 makes every tool show sample data and no store write.
namespace DemoMode {
[[nodiscard]] bool isOn();
// Tests switch it without touching the environment.
void setForTesting(bool on);
} // namespace DemoMode
