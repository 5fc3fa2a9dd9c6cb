#include "platform/desktop/desktop_opener.h"

#include "platform/desktop/linux_desktop_opener.h"

#include <QPointer>

namespace {
QPointer<DesktopOpener> &installed()
{
    static QPointer<DesktopOpener> opener;
    return opener;
}
} // namespace

DesktopOpener::~DesktopOpener() = default;

DesktopOpener &DesktopOpener::shared()
{
    if (installed())
        return *installed();
    static auto *fallback = new LinuxDesktopOpener;
    return *fallback;
}

DesktopOpener *DesktopOpener::setShared(DesktopOpener *opener)
{
    DesktopOpener *previous = installed();
    installed() = opener;
    return previous;
}
