// The network module's one entry point.
#include "platform/net/net_module.h"
#include "platform/net/qt_http_client.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT HttpClient *velmora_net_v1()
{
    return new QtHttpClient();
}
static_assert(std::is_same_v<decltype(&velmora_net_v1), HttpClientEntry>);
