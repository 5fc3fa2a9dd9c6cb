#include "media/ui/setup_media.h"

#include "components/tool_pages.h"
#include "core/app_context.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "media/artwork_loader.h"
#include "media/camera_controller.h"
#include "media/media_controller.h"
#include "media/ui/mirror_view.h"
#include "media/ui/music_view.h"
#include "platform/camera/camera_access.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/worker/area_worker.h"

MediaArea::MediaArea() = default;
MediaArea::MediaArea(MediaArea &&) noexcept = default;
MediaArea &MediaArea::operator=(MediaArea &&) noexcept = default;

MediaArea::~MediaArea()
{
    // The controller goes before the cover loading it uses.
    controller.reset();
}

MediaArea setupMedia(const MediaContext &ctx)
{
    const AppContext &app = ctx.app;
    MediaArea area;
    area.worker = std::make_unique<AreaWorker>(QStringLiteral("com.halvardon.velmora.media"));
    area.loader = std::make_unique<UrlArtworkLoader>(*area.worker, ctx.network);
    area.fetcher = std::make_unique<ArtworkFetcher>(*area.loader);
    area.controller = std::make_unique<MediaController>(ctx.players, *area.fetcher, app.activities, app.clock);
    MediaController &controller = *area.controller;
    DesktopOpener &opener = app.opener;
    controller.setApps({.findDesktopEntry = {}, .defaultAudioApp = {}, .launch = [&opener](const QString &file) {
                            opener.launchDesktopEntry(file);
                        }});

    ToolPages::registerPage(Tab::music, [&controller, &opener](NotchState &state, QWidget *parent) {
        return new MusicView(
            state, controller, [&opener](const QUrl &url) { opener.openUrl(url); }, parent);
    });
    controller.start();

    // The camera is made when the mirror first shows.
    ToolPages::registerPage(Tab::mirror, [camera = ctx.camera](NotchState &state, QWidget *parent) {
        return new MirrorView(state, camera.get(), parent);
    });
    return area;
}

namespace CameraHooks {

int permission(const Lazy<CameraController> &loader)
{
    const CameraController *camera = loader.made();
    // Before the mirror has shown, the device nodes tell without starting the back-end.
    const CameraAuthorization authorization = camera ? camera->authorization() : CameraAccess::check({});
    switch (authorization) {
    case CameraAuthorization::notDetermined:
        return 0;
    case CameraAuthorization::restricted:
    case CameraAuthorization::denied:
        return 2;
    case CameraAuthorization::authorized:
        return 3;
    }
    return 0;
}

bool ownCameraInUse(const Lazy<CameraController> &loader)
{
    const CameraController *camera = loader.made();
    return camera && camera->isInUseByUs();
}

void stop(const Lazy<CameraController> &loader)
{
    if (CameraController *camera = loader.made())
        camera->stop();
}

void requestAccess(const Lazy<CameraController> &loader)
{
    loader.get().requestAccess();
}

} // namespace CameraHooks
