#include "media/ui/setup_media.h"

#include "components/tool_pages.h"
#include "core/debug_log.h"
#include "core/live_activity.h"
#include "media/artwork_loader.h"
#include "media/camera_controller.h"
#include "media/media_controller.h"
#include "media/ui/demo_artwork.h"
#include "media/ui/mirror_view.h"
#include "media/ui/music_view.h"
#include "platform/camera/camera_access.h"
#include "platform/camera/qt_camera_pipeline.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/mpris/mpris_player_bus.h"
#include "platform/worker/area_worker.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>

namespace {
CameraController &camera();
}

void setupMedia()
{
    if (MediaController::shared())
        return;
    // Kept for the whole run; parented to the application so they go before it does.
    QObject *app = QCoreApplication::instance();
    static auto *worker = new AreaWorker(QStringLiteral("com.halvardon.velmora.media"));
    auto *network = new QNetworkAccessManager(app);
    auto *loader = new UrlArtworkLoader(*worker, *network, app);
    auto *fetcher = new ArtworkFetcher(*loader, app);
    auto *bus = new MprisPlayerBus(std::nullopt, app);
    bus->setLog([](const QString &line) { DebugLog::write(line); });
    auto *controller = new MediaController(*bus, *fetcher, LiveActivityCenter::shared(), Clock::system(), app);
    MediaController::setShared(controller);
    controller->setDemoArtwork(&DemoArtwork::draw);
    controller->setApps({.findDesktopEntry = {}, .defaultAudioApp = {}, .launch = [](const QString &file) {
                             DesktopOpener::shared().launchDesktopEntry(file);
                         }});

    ToolPages::registerPage(Tab::music, [controller](NotchState &state, QWidget *parent) {
        return new MusicView(
            state, *controller, [](const QUrl &url) { DesktopOpener::shared().openUrl(url); }, parent);
    });
    controller->start();

    // The camera has no demo mode.
    ToolPages::registerPage(
        Tab::mirror, [](NotchState &state, QWidget *parent) { return new MirrorView(state, camera(), parent); });
}

namespace {

// Made when the mirror first shows (or a hook asks for access): the multimedia back-end's start
// costs start-up nothing.
CameraController &camera()
{
    if (CameraController *existing = CameraController::shared())
        return *existing;
    QObject *app = QCoreApplication::instance();
    auto *pipeline = new QtCameraPipeline(app);
    auto *controller = new CameraController(*pipeline, Clock::system(), app);
    CameraController::setShared(controller);
    return *controller;
}

} // namespace

namespace CameraHooks {

int permission()
{
    const CameraController *camera = CameraController::shared();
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

bool ownCameraInUse()
{
    const CameraController *camera = CameraController::shared();
    return camera && camera->isInUseByUs();
}

void stop()
{
    if (CameraController *camera = CameraController::shared())
        camera->stop();
}

void requestAccess()
{
    camera().requestAccess();
}

} // namespace CameraHooks
