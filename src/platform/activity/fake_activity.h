#pragma once

#include "platform/activity/front_app_source.h"

// Sources a test sets by hand.
class FakeFrontAppSource final : public FrontAppSource
{
public:
    bool supported = true;
    std::optional<FrontApp> front;

    [[nodiscard]] bool isSupported() const override { return supported; }
    [[nodiscard]] std::optional<FrontApp> frontmost() override { return supported ? front : std::nullopt; }

    // Sets the front application and announces it.
    void activate(std::optional<FrontApp> app)
    {
        front = std::move(app);
        emit frontChanged();
    }
};

class FakeIdleSource final : public IdleSource
{
public:
    double idle = 0;
    int queries = 0;
    [[nodiscard]] double idleSeconds() override
    {
        ++queries;
        return idle;
    }
};

class FakeDisplayPower final : public DisplayPowerSource
{
public:
    bool on = true;
    int reads = 0; // one per step of a screen-time tracker
    [[nodiscard]] bool displayOn() override
    {
        ++reads;
        return on;
    }
};
