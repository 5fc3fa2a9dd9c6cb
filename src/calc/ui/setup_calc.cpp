/*
 * Creates the exchange-rate service and registers a page factory that builds a CalcView on it.
 */
#include "calc/ui/setup_calc.h"

#include "calc/rates_service.h"
#include "calc/ui/calc_view.h"
#include "components/tool_pages.h"
#include "core/app_context.h"

// These are defaulted here, where RatesService is a complete type, because the unique_ptr needs
// that to delete it.
CalcArea::CalcArea() = default;
CalcArea::CalcArea(CalcArea &&) noexcept = default;
CalcArea &CalcArea::operator=(CalcArea &&) noexcept = default;
CalcArea::~CalcArea() = default;

CalcArea setupCalc(const CalcContext &ctx)
{
    const AppContext &app = ctx.app;
    CalcArea area;
    area.rates = std::make_unique<RatesService>(app.defaults, app.clock, ctx.network);
    // Refers to the heap object, so it stays valid when the area is moved, but only while some
    // CalcArea still owns the service.
    RatesService &rates = *area.rates;
    ToolPages::registerPage(
        Tab::calc, [&rates, &app, samples = ctx.sampleHistory](NotchState &state, QWidget *parent) -> QWidget * {
            return new CalcView(state, app.defaults, rates, app.clock, app.clipboard, samples, parent);
        });
    return area;
}
