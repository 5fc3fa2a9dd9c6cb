#pragma once

#include "platform/camera/camera_pipeline.h"

// A camera in memory: tests say whether one exists, let it start or fail, and push frames.
class FakeCameraPipeline final : public CameraPipeline
{
    Q_OBJECT
public:
    using CameraPipeline::CameraPipeline;

    [[nodiscard]] bool hasCamera() const override { return m_hasCamera; }
    [[nodiscard]] CameraAuthorization authorization() const override { return m_authorization; }
    void start() override;
    void stop() override;
    void reset() override;
    [[nodiscard]] QImage currentFrame() override;

    void setHasCamera(bool has) { m_hasCamera = has; }
    void setAuthorization(CameraAuthorization a) { m_authorization = a; }
    // The camera comes up (or goes down), as Qt reports it after start() or stop().
    void setRunning(bool running);
    void fail(const QString &reason) { emit failed(reason); }
    void plug() { emit devicesChanged(); }
    void pushFrame(const QImage &frame);

    // "start", "stop", "reset" in call order.
    [[nodiscard]] const QStringList &calls() const { return m_calls; }
    [[nodiscard]] int conversions() const { return m_conversions; }
    [[nodiscard]] bool isRunning() const { return m_running; }

private:
    bool m_hasCamera = true;
    CameraAuthorization m_authorization = CameraAuthorization::authorized;
    bool m_running = false;
    QImage m_frame;
    QStringList m_calls;
    int m_conversions = 0;
};
