/*
 * Tests one environment variable; isOn keeps its first answer until exit.
 */
#include "app/demo_mode.h"

#include <QByteArray>

namespace DemoMode {

bool fromEnvironment()
{
    return qgetenv("PERCHKIT_DEMO") == QByteArrayLiteral("1");
}

bool isOn()
{
    static const bool on = fromEnvironment();
    return on;
}

} // namespace DemoMode
