#include "platform/appearance/color_scheme.h"

ColorScheme::~ColorScheme() = default;
