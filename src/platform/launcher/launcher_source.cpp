#include "platform/launcher/launcher_source.h"

LauncherSource::~LauncherSource() = default;
