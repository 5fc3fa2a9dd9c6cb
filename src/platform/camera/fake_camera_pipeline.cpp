#include "platform/camera/fake_camera_pipeline.h"

void FakeCameraPipeline::start()
{
    m_calls << QStringLiteral("start");
}

void FakeCameraPipeline::stop()
{
    m_calls << QStringLiteral("stop");
    setRunning(false);
}

void FakeCameraPipeline::reset()
{
    m_calls << QStringLiteral("reset");
    setRunning(false);
}

QImage FakeCameraPipeline::currentFrame()
{
    if (!m_frame.isNull())
        ++m_conversions;
    return m_frame;
}

void FakeCameraPipeline::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged(running);
}

void FakeCameraPipeline::pushFrame(const QImage &frame)
{
    m_frame = frame;
    emit frameArrived();
}
