#include "platform/tray/tray_presence.h"
