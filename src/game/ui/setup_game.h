#pragma once

#include "core/lazy.h"

#include <functional>
#include <memory>

struct AppContext;
class RunRandom;
class ZindleRun;

// What the runner game is built over; the app's root chooses it.
struct GameContext
{
    const AppContext &app;
    // The game plays itself: a run starts once it is first shown and the runner jumps in time.
    bool autoplay = false;
    // Called once the game is made, for the root to connect it to the shell.
    std::function<void(ZindleRun &)> made = {};
};

// The runner game's view and its model, made when first used; from then on the model pauses a
// run when a coding agent needs the user.
struct GameArea
{
    std::unique_ptr<RunRandom> random;
    Lazy<ZindleRun> game;

    GameArea();
    GameArea(GameArea &&) noexcept;
    GameArea &operator=(GameArea &&) noexcept;
    ~GameArea();

    // Whether a run is in play (the panel stays open while the pointer wanders off the game).
    [[nodiscard]] bool isPlaying() const;
};

[[nodiscard]] GameArea setupGame(const GameContext &ctx);
