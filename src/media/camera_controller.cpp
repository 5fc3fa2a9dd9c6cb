/*
 * Follows the camera pipeline's signals and combines them with what the page asked for.
 * m_requested records that the page wants the mirror, m_wantsRunning that the pipeline was told to
 * start, and m_running what the pipeline last reported. A timer turns a start without a result
 * into a failure.
 */
#include "media/camera_controller.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"

CameraController::CameraController(CameraPipeline &pipeline, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_pipeline(pipeline)
    , m_clock(clock)
    , m_startWatch(clock.createTimer(this))
    , m_authorization(pipeline.authorization())
    , m_hasCamera(pipeline.hasCamera())
{
    connect(m_startWatch, &ClockTimer::timeout, this, [this] {
        if (m_wantsRunning && !m_running) {
            DebugLog::write(QStringLiteral("camera: not running 5 s after start"));
            m_failed = true;
            emit changed();
        }
    });
    connect(&m_pipeline, &CameraPipeline::runningChanged, this, [this](bool running) {
        // A repeated report must not renew the own-use time or emit again.
        if (running == m_running)
            return;
        m_running = running;
        if (running) {
            m_failed = false;
            m_startWatch->stop();
        } else {
            m_ownUseEndedAt = m_clock.monotonicMs();
        }
        emit changed();
    });
    connect(&m_pipeline, &CameraPipeline::failed, this, [this](const QString &reason) {
        DebugLog::write(QStringLiteral("camera: ") + reason);
        // An error that comes after stop() is logged but does not mark the mirror as failed.
        if (!m_wantsRunning)
            return;
        m_failed = true;
        m_startWatch->stop();
        emit changed();
    });
    connect(&m_pipeline, &CameraPipeline::devicesChanged, this, [this] {
        // The configured input may be the camera that went away: drop it, and start afresh when
        // the page is showing.
        readAccess();
        m_pipeline.reset();
        // Cleared before the restart because start() returns early when no usable camera is left,
        // and the flag would otherwise stay set.
        m_wantsRunning = false;
        m_startWatch->stop();
        if (m_requested)
            start();
        emit changed();
    });
}

void CameraController::readAccess()
{
    m_authorization = m_pipeline.authorization();
    m_hasCamera = m_pipeline.hasCamera();
}

void CameraController::start()
{
    // Noted before the access check, so that requestAccess() or a device change can start the
    // camera later.
    m_requested = true;
    if (m_authorization != CameraAuthorization::authorized || !m_hasCamera)
        return;
    m_wantsRunning = true;
    m_failed = false;
    m_pipeline.start();
    // The pipeline may report running or failed from within its start(); the watch is needed when
    // neither has happened yet.
    if (!m_running && !m_failed)
        m_startWatch->start(kStartTimeoutMs);
    emit changed();
}

void CameraController::stop()
{
    // Has to come before the flags are cleared, since they tell whether there was any use to end.
    if (m_wantsRunning || m_running)
        m_ownUseEndedAt = m_clock.monotonicMs();
    m_wantsRunning = false;
    m_requested = false;
    m_failed = false;
    m_startWatch->stop();
    m_pipeline.stop();
    emit changed();
}

bool CameraController::isInUseByUs() const
{
    if (m_wantsRunning || m_running)
        return true;
    // A use that ended at 10000 ms counts as ours up to 13999 ms; one that never took place does
    // not count.
    return m_ownUseEndedAt && m_clock.monotonicMs() - *m_ownUseEndedAt < kOwnUseWindowMs;
}

void CameraController::requestAccess()
{
    const auto before = std::pair(m_authorization, m_hasCamera);
    readAccess();
    if (std::pair(m_authorization, m_hasCamera) == before)
        return;
    if (m_requested && !m_wantsRunning)
        start(); // access allowed while the mirror shows: it comes up without leaving the page
    emit changed();
}
