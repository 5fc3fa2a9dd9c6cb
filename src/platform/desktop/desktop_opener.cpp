#include "platform/desktop/desktop_opener.h"

DesktopOpener::~DesktopOpener() = default;
