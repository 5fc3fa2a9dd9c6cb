// The calendar server module's one entry point.
#include "platform/calendar/calendar_server_module.h"
#include "platform/calendar/eds_calendar_backend.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT CalendarBackend *velmora_calendar_server_v1(const std::function<void(const QString &)> *log)
{
    EdsCalendarBackend::Options options;
    if (log)
        options.log = *log;
    return new EdsCalendarBackend(std::move(options));
}
static_assert(std::is_same_v<decltype(&velmora_calendar_server_v1), CalendarServerEntry>);
