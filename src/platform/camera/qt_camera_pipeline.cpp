#include "platform/camera/qt_camera_pipeline.h"

#include "platform/camera/camera_access.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMessageLogContext>

#include <cstring>

namespace {

QtMessageHandler g_nextHandler = nullptr;

// Qt Multimedia sets up its audio back-end with the first device query, video only or not, and
// warns in the default category when no sound server answers. The camera uses no audio, so that
// one warning is dropped; every other message goes on as before.
void dropAudioServerWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool audioProbe = type == QtWarningMsg && context.category && std::strcmp(context.category, "default") == 0
        && message.startsWith(QLatin1String("PulseAudioService: "));
    if (!audioProbe && g_nextHandler)
        g_nextHandler(type, context, message);
}

} // namespace

void QtCameraPipeline::quietAudioProbe()
{
    static const bool installed = [] {
        g_nextHandler = qInstallMessageHandler(dropAudioServerWarning);
        return true;
    }();
    Q_UNUSED(installed);
}

QtCameraPipeline::QtCameraPipeline(QObject *parent)
    : CameraPipeline(parent)
{
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &CameraPipeline::devicesChanged);
    connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        m_frame = frame; // shared, not copied: converted only when someone paints it
        emit frameArrived();
    });
}

QtCameraPipeline::~QtCameraPipeline()
{
    reset();
}

bool QtCameraPipeline::hasCamera() const
{
    return !QMediaDevices::defaultVideoInput().isNull();
}

CameraAuthorization QtCameraPipeline::authorization() const
{
    // The GStreamer back-end names a camera by its device node.
    const QString id = QString::fromUtf8(QMediaDevices::defaultVideoInput().id());
    return CameraAccess::check(id.startsWith(QLatin1String("/dev/")) ? id : QString());
}

bool QtCameraPipeline::configure()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        emit failed(QStringLiteral("no camera"));
        return false;
    }
    m_camera = new QCamera(device, this);
    connect(m_camera, &QCamera::activeChanged, this, &CameraPipeline::runningChanged);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
        if (error != QCamera::NoError)
            emit failed(text);
    });
    m_session.setCamera(m_camera);
    m_session.setVideoSink(&m_sink);
    return true;
}

void QtCameraPipeline::start()
{
    if (!m_camera && !configure())
        return;
    if (!m_camera->isActive())
        m_camera->start();
}

void QtCameraPipeline::stop()
{
    if (m_camera && m_camera->isActive())
        m_camera->stop();
}

void QtCameraPipeline::reset()
{
    if (!m_camera)
        return;
    const bool wasActive = m_camera->isActive();
    m_session.setCamera(nullptr);
    delete m_camera;
    m_frame = {};
    if (wasActive)
        emit runningChanged(false);
}

QImage QtCameraPipeline::currentFrame()
{
    return m_frame.isValid() ? m_frame.toImage() : QImage();
}
