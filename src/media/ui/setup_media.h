#pragma once

#include "platform/installed.h"

#include <memory>

struct AppContext;
class ArtworkFetcher;
class AreaWorker;
class MediaController;
class HttpClient;
class MediaPlayerBus;
class UrlArtworkLoader;

// What the music and mirror tools are built over; the app's root chooses it. The camera itself
// comes from the loader the root installed for CameraController, when the mirror first shows.
struct MediaContext
{
    const AppContext &app;
    // The desktop's media players.
    MediaPlayerBus &players;
    // Where covers at http(s) addresses come from.
    HttpClient &network;
    // The demo's track instead; the players are never asked.
    bool sampleTrack = false;
};

// The media controller with its cover loading, and the music and mirror pages.
struct MediaArea
{
    std::unique_ptr<AreaWorker> worker;
    std::unique_ptr<UrlArtworkLoader> loader;
    std::unique_ptr<ArtworkFetcher> fetcher;
    InstalledOwner<MediaController> controller;

    MediaArea();
    MediaArea(MediaArea &&) noexcept;
    MediaArea &operator=(MediaArea &&) noexcept;
    ~MediaArea();
};

// Creates and starts the media controller and registers the music and mirror pages with the
// panel.
[[nodiscard]] MediaArea setupMedia(const MediaContext &ctx);

// What the shell asks of the camera.
namespace CameraHooks {
// 0 undecided, 2 denied, 3 granted (the start-up log's scale).
[[nodiscard]] int permission();
// The app's own mirror holds the camera (or held it less than 4 s ago).
[[nodiscard]] bool ownCameraInUse();
// Every collapse of the panel stops the camera.
void stop();
void requestAccess();
} // namespace CameraHooks
