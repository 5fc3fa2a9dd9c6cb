#pragma once

#include "calc/calc_history.h"

#include <memory>

struct AppContext;
class HttpClient;
class RatesService;

// What the calculator is built over; the app's root chooses it.
struct CalcContext
{
    const AppContext &app;
    // Where the exchange rates come from.
    HttpClient &network;
    // The history shown when nothing is kept; given, the calculator keeps nothing (demo mode).
    CalcHistoryStore::Samples sampleHistory = {};
};

// The calculator's exchange rates and its page.
struct CalcArea
{
    std::unique_ptr<RatesService> rates;

    CalcArea();
    CalcArea(CalcArea &&) noexcept;
    CalcArea &operator=(CalcArea &&) noexcept;
    ~CalcArea();
};

// Registers the calculator tool with the panel, over the app's defaults and its exchange rates.
[[nodiscard]] CalcArea setupCalc(const CalcContext &ctx);
