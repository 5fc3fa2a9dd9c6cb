#pragma once

#include "platform/installed.h"

struct AppContext;
class RatesService;

// The calculator's exchange rates and its page.
struct CalcArea
{
    InstalledOwner<RatesService> rates;

    CalcArea();
    CalcArea(CalcArea &&) noexcept;
    CalcArea &operator=(CalcArea &&) noexcept;
    ~CalcArea();
};

// Registers the calculator tool with the panel, over the app's defaults and its exchange rates.
[[nodiscard]] CalcArea setupCalc(const AppContext &app);
