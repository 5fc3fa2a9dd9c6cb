#pragma once

#include "platform/instance/running_copy.h"

#include <QString>

// A launch while another copy of the app runs for the same user and display ends at once: it
// hands over to the running copy (which opens its panel) and says so in one line on stderr.
namespace SecondLaunch {

struct Decision
{
    // This launch goes on to be the running copy.
    bool start = true;
    // When it does not: the process's exit status and its one line.
    int exitStatus = 0;
    QString line;
};

// Claims the running copy for this launch; demo is whether it would show sample data.
[[nodiscard]] Decision decide(RunningCopy &copy, bool demo);

} // namespace SecondLaunch
