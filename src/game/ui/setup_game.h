#pragma once

// Registers the runner game's view with the panel. The game's model is made when first used
// and from then on pauses a run when a coding agent needs the user.
void setupGame();
// Whether a run is in play (the panel stays open while the pointer wanders off the game).
[[nodiscard]] bool gameIsPlaying();
