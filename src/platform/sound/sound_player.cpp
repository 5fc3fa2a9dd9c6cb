#include "platform/sound/sound_player.h"
