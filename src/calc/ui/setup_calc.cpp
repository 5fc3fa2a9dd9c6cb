#include "calc/ui/setup_calc.h"

#include "calc/rates_service.h"
#include "calc/ui/calc_view.h"
#include "components/tool_pages.h"
#include "core/app_settings.h"
#include "platform/clock/clock.h"

void setupCalc()
{
    ToolPages::registerPage(Tab::calc, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new CalcView(state, AppSettings::shared().defaults(), RatesService::shared(), Clock::system(), parent);
    });
}
