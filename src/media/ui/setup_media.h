#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// How the media pages reach the desktop (filled by the app's start-up wiring).
struct MediaSetup
{
    std::function<void(const QUrl &)> openUrl;
    std::function<void(const QString &desktopFile)> launchDesktopEntry;
};

// Creates and starts the media controller (no bus traffic in demo mode) and the camera
// controller, and registers the music and mirror pages with the panel.
void setupMedia(MediaSetup setup);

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
