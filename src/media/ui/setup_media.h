#pragma once

// Creates and starts the media controller (no bus traffic in demo mode) and the camera
// controller, and registers the music and mirror pages with the panel.
void setupMedia();

// What the shell asks of the camera, once setupMedia() has run.
namespace CameraHooks {
// 0 undecided, 2 denied, 3 granted (the start-up log's scale).
[[nodiscard]] int permission();
// The app's own mirror holds the camera (or held it less than 4 s ago).
[[nodiscard]] bool ownCameraInUse();
// Every collapse of the panel stops the camera.
void stop();
void requestAccess();
} // namespace CameraHooks
