#pragma once

#include "platform/camera/camera_pipeline.h"

#include <QObject>

#include <optional>

class Clock;
class ClockTimer;

// Owns the camera for the mirror: starts it when the page shows and access is allowed, stops it
// on every collapse, publishes whether it runs, and answers whether the busy camera is our own
// (while wanted or running, and for 4 s after our use ended). A camera that is not running 5 s
// after start(), or reports an error, shows as failed instead of starting forever.
class CameraController final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kOwnUseWindowMs = 4000;
    static constexpr qint64 kStartTimeoutMs = 5000;

    CameraController(CameraPipeline &pipeline, Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] CameraAuthorization authorization() const { return m_authorization; }
    [[nodiscard]] bool hasCamera() const { return m_hasCamera; }
    [[nodiscard]] bool isRunning() const { return m_running; }
    [[nodiscard]] bool hasFailed() const { return m_failed; }
    [[nodiscard]] bool wantsRunning() const { return m_wantsRunning; }
    [[nodiscard]] CameraPipeline &pipeline() const { return m_pipeline; }

    void start();
    void stop();
    [[nodiscard]] bool isInUseByUs() const;
    // Reads the access state again; there is no prompt to wait for, so it returns at once.
    void requestAccess();

signals:
    void changed();

private:
    void readAccess();

    CameraPipeline &m_pipeline;
    Clock &m_clock;
    ClockTimer *m_startWatch;
    CameraAuthorization m_authorization;
    bool m_hasCamera;
    bool m_running = false;
    bool m_failed = false;
    bool m_wantsRunning = false;
    bool m_requested = false; // start() came and no stop() since: the page is showing
    std::optional<qint64> m_ownUseEndedAt; // monotonic ms
};
