#pragma once

#include "core/lazy.h"

#include <memory>

struct AppContext;
class ArtworkFetcher;
class AreaWorker;
class CameraController;
class MediaController;
class HttpClient;
class MediaPlayerBus;
class UrlArtworkLoader;

// What the music and mirror tools are built over; the app's root chooses it. The camera itself
// comes from the root's loader, when the mirror first shows.
struct MediaContext
{
    const AppContext &app;
    // The media players: the desktop's, or a demo's.
    MediaPlayerBus &players;
    // Where covers at http(s) addresses come from.
    HttpClient &network;
    Lazy<CameraController> camera;
};

// The media controller with its cover loading, and the music and mirror pages.
struct MediaArea
{
    std::unique_ptr<AreaWorker> worker;
    std::unique_ptr<UrlArtworkLoader> loader;
    std::unique_ptr<ArtworkFetcher> fetcher;
    std::unique_ptr<MediaController> controller;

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
[[nodiscard]] int permission(const Lazy<CameraController> &camera);
// The app's own mirror holds the camera (or held it less than 4 s ago).
[[nodiscard]] bool ownCameraInUse(const Lazy<CameraController> &camera);
// Every collapse of the panel stops the camera.
void stop(const Lazy<CameraController> &camera);
void requestAccess(const Lazy<CameraController> &camera);
} // namespace CameraHooks
