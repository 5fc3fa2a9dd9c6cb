#include "core/timer_activity_feed.h"

TimerActivityFeed &TimerActivityFeed::instance()
{
    static auto *feed = new TimerActivityFeed;
    return *feed;
}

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
