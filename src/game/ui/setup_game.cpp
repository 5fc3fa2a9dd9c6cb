/*
 * Builds the runner game's model on demand and registers the tool page that shows it. The model's
 * factory runs the caller's hook before handing the new run back, so the hook sees it before the
 * page does.
 */
#include "game/ui/setup_game.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/app_settings.h"
#include "game/ui/zindle_run_view.h"
#include "game/zindle_run.h"

GameArea::GameArea() = default;
GameArea::GameArea(GameArea &&) noexcept = default;
GameArea &GameArea::operator=(GameArea &&) noexcept = default;

GameArea::~GameArea()
{
    game.reset();
}

bool GameArea::isPlaying() const
{
    const ZindleRun *run = game.made();
    return run && run->isPlaying();
}

GameArea setupGame(const GameContext &ctx)
{
    const AppContext &app = ctx.app;
    GameArea area;
    area.random = std::make_unique<MersenneRunRandom>();
    // Moving the GameArea leaves the generator where it is on the heap, so the raw pointer taken
    // here stays good.
    area.game = Lazy<ZindleRun>([&app, random = area.random.get(), autoplay = ctx.autoplay, made = ctx.made] {
        auto run = std::make_unique<ZindleRun>(
            ZindleRun::Services {app.clock, app.settings, app.defaults, app.sound, *random, autoplay});
        if (made)
            made(*run);
        return run;
    });
    Clock &clock = app.clock;
    ToolPages::registerPage(Tab::game, [&clock, game = area.game](NotchState &state, QWidget *parent) -> QWidget * {
        return new ZindleRunView(game.get(), clock, &state, parent);
    });
    return area;
}
