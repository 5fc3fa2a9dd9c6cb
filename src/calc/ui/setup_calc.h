#pragma once

// Registers the calculator tool with the panel. Uses the app's defaults and the shared
// exchange-rate service.
void setupCalc();
