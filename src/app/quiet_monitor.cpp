#include "app/quiet_monitor.h"

#include "core/debug_log.h"
#include "platform/clock/clock.h"

CallQuietProbe::CallQuietProbe(QuietProbe &screen, QObject *parent)
    : QuietProbe(parent)
    , m_screen(screen)
{
    connect(&screen, &QuietProbe::changed, this, &QuietProbe::changed);
}

QuietMonitor::QuietMonitor(QuietProbe &probe, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_probe(probe)
    , m_clock(clock)
{ }

void QuietMonitor::start()
{
    connect(&m_probe, &QuietProbe::changed, this, &QuietMonitor::refresh);
    if (m_probe.reportsEveryChange()) {
        refresh();
        return;
    }
    m_timer = m_clock.createTimer(this);
    m_timer->setSingleShot(false);
    connect(m_timer, &ClockTimer::timeout, this, &QuietMonitor::refresh);
    m_timer->start(2000);
    refresh();
}

void QuietMonitor::refresh()
{
    const std::optional<QRect> watched = screen ? screen() : std::nullopt;
    const bool full = watched && m_probe.isFullScreen(*watched);
    const bool busy = m_probe.anyCameraRunning() && !(ownCameraInUse && ownCameraInUse());
    if (full == m_fullScreen && busy == m_cameraBusyElsewhere)
        return;
    m_fullScreen = full;
    m_cameraBusyElsewhere = busy;
    DebugLog::write([&] {
        return QStringLiteral("quiet: fullScreen=%1 cameraBusyElsewhere=%2")
            .arg(full ? u"true" : u"false", busy ? u"true" : u"false");
    });
    if (onChange)
        onChange();
}
