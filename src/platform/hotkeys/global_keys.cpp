#include "platform/hotkeys/global_keys.h"

GlobalKeys::~GlobalKeys() = default;
