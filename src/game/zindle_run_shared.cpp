/*
 * Creates the process-wide game on the first call, with its own sound player and generator, and
 * keeps it alive by never deleting the heap instance.
 */
#include "core/app_settings.h"
#include "core/env_flags.h"
#include "game/zindle_run.h"
#include "platform/clock/clock.h"
#include "platform/sound/canberra_sound_player.h"

ZindleRun &ZindleRun::shared()
{
    static auto *instance = [] {
        static CanberraSoundPlayer sound;
        static MersenneRunRandom random;
        return new ZindleRun({Clock::system(), AppSettings::shared(), AppSettings::shared().defaults(), sound, random,
            EnvFlags::isSet("PERCHKIT_TEST_GAME")});
    }();
    return *instance;
}
