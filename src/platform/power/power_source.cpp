#include "platform/power/power_source.h"
