#pragma once

#include "platform/instance/running_copy.h"

// A running copy whose claim a test chooses, and which later launches reach when a test says so.
class FakeRunningCopy final : public RunningCopy
{
    Q_OBJECT
public:
    using RunningCopy::RunningCopy;

    Claim answer;
    int claims = 0;
    bool claimedAsDemo = false;

    Claim claim(bool demo) override
    {
        ++claims;
        claimedAsDemo = demo;
        return answer;
    }
};
