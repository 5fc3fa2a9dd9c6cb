#include "app/second_launch.h"

#include "core/debug_log.h"

namespace SecondLaunch {

Decision decide(RunningCopy &copy, bool demo)
{
    const RunningCopy::Claim claim = copy.claim(demo);
    using Outcome = RunningCopy::Outcome;
    DebugLog::write([&] {
        return claim.outcome == Outcome::claimed
            ? QStringLiteral("instance: this is the running copy (%1)").arg(claim.detail)
            : QStringLiteral("instance: another copy runs (%1)").arg(claim.detail);
    });
    switch (claim.outcome) {
    case Outcome::claimed:
        return {};
    case Outcome::handedOver:
        // Sample data and the user's own never share one notch: say how to get the other.
        if (claim.otherIsDemo && !demo)
            return {false, 0,
                QStringLiteral(
                    "Velmora is already running in demo mode; opened its panel. Quit it to use your own data.")};
        if (!claim.otherIsDemo && demo)
            return {false, 0, QStringLiteral("Velmora is already running; opened its panel. Quit it to try the demo.")};
        return {false, 0, QStringLiteral("Velmora is already running; opened its panel.")};
    case Outcome::running:
        return {false, 0, QStringLiteral("Velmora is already running on this display.")};
    case Outcome::notAnswering:
        // Nothing the user asked for happened: a failure, and starting a second copy beside a
        // stuck one would only bring back two notches writing the same files.
        return {false, 1, QStringLiteral("Velmora is already running but is not answering; quit it and launch again.")};
    }
    return {};
}

} // namespace SecondLaunch
