#include "game/ui/setup_game.h"

#include "components/tool_pages.h"
#include "game/ui/zindle_run_view.h"
#include "game/zindle_run.h"
#include "platform/clock/clock.h"

void setupGame()
{
    ToolPages::registerPage(Tab::game, [](NotchState &state, QWidget *parent) -> QWidget * {
        return new ZindleRunView(ZindleRun::shared(), Clock::system(), &state, parent);
    });
}

bool gameIsPlaying()
{
    return ZindleRun::shared().isPlaying();
}
