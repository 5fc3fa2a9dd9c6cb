#pragma once

#include "platform/camera/camera_pipeline.h"

#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>

class QCamera;

// The pipeline over Qt Multimedia: QCamera into a capture session whose video sink keeps the
// latest frame; nothing is recorded. Devices are followed through QMediaDevices.
class QtCameraPipeline final : public CameraPipeline
{
    Q_OBJECT
public:
    explicit QtCameraPipeline(QObject *parent = nullptr);
    // Keeps Qt Multimedia's complaint about a missing sound server off stderr; call before the
    // first pipeline is made. Installed once, for the life of the process.
    static void quietAudioProbe();
    ~QtCameraPipeline() override;

    [[nodiscard]] bool hasCamera() const override;
    [[nodiscard]] CameraAuthorization authorization() const override;
    void start() override;
    void stop() override;
    void reset() override;
    [[nodiscard]] QImage currentFrame() override;

private:
    bool configure();

    QMediaDevices m_devices;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    QPointer<QCamera> m_camera;
    QVideoFrame m_frame;
};
