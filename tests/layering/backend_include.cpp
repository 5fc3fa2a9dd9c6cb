// Compiled as a tool is, linking a facility's interface only: a Linux back-end's header must not
// build.
#include "platform/desktop/linux_desktop_opener.h"
