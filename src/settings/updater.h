#pragma once

#include <QString>

// How this build updates. There is no self-updating framework on this platform: ad-hoc builds
// check the feed through the update note, distribution packages leave updates to their package
// manager and check nothing.
namespace Updater {

// The running version for display: "<short version> (<build>)".
[[nodiscard]] QString versionString();
// Whether "Check for Updates…" and "Check now" can do anything in this build.
[[nodiscard]] bool canCheckForUpdates();
// No framework runs its own schedule here, so automatic checks always read as off.
[[nodiscard]] constexpr bool automaticallyChecksForUpdates()
{
    return false;
}

} // namespace Updater
