/*
 * Keeps one callback per timer kind and calls it anew for each view, so no shown value is cached
 * here.
 */
#include "core/timer_activity_feed.h"

void TimerActivityFeed::setProvider(Kind kind, Provider provider)
{
    m_providers[static_cast<int>(kind)] = std::move(provider);
    emit changed();
}

std::optional<TimerActivityView> TimerActivityFeed::view(Kind kind) const
{
    const Provider &p = m_providers[static_cast<int>(kind)];
    if (!p)
        return std::nullopt;
    return p();
}
