#pragma once

#include <QImage>
#include <QObject>

// Whether the app may use the camera. The desktop asks nobody: access follows the device
// node's permissions, so "not determined" never occurs here.
enum class CameraAuthorization { notDetermined, restricted, denied, authorized };

// The one capture pipeline: configures the default camera on start, runs and stops it, and
// keeps the latest frame. Every call returns at once; state changes come back as signals.
class CameraPipeline : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraPipeline() override;

    [[nodiscard]] virtual bool hasCamera() const = 0;
    [[nodiscard]] virtual CameraAuthorization authorization() const = 0;

    // Configures the camera when it is not (again after a failure or reset()), then starts it.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Drops the configured camera, so the next start() takes the default one afresh.
    virtual void reset() = 0;

    // The latest frame, converted now (callers ask only while they show it); null without one.
    [[nodiscard]] virtual QImage currentFrame() = 0;

signals:
    void runningChanged(bool running);
    // Configuration failed or the camera reported an error.
    void failed(const QString &reason);
    // Cameras came or went.
    void devicesChanged();
    void frameArrived();
};
