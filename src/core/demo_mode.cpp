/*
 * Decides whether demo mode is on: an environment flag read once, unless a test override (-1 means
 * none) replaces it.
 */
#include "core/demo_mode.h"

#include "core/env_flags.h"

#include <atomic>

namespace DemoMode {
namespace {
std::atomic<int> g_override {-1};
}

bool isOn()
{
    static const bool fromEnvironment = EnvFlags::isSet("PERCHKIT_DEMO");
    const int o = g_override.load();
    return o < 0 ? fromEnvironment : o == 1;
}

void setForTesting(bool on)
{
    g_override.store(on ? 1 : 0);
}
} // namespace DemoMode
