#include "platform/desktop/desktop_opener.h"

#include "platform/installed.h"

DesktopOpener::~DesktopOpener()
{
    if (Installed<DesktopOpener>::current() == this)
        Installed<DesktopOpener>::set(nullptr);
}

DesktopOpener &DesktopOpener::shared()
{
    return Installed<DesktopOpener>::get("DesktopOpener");
}

DesktopOpener *DesktopOpener::setShared(DesktopOpener *opener)
{
    return Installed<DesktopOpener>::set(opener);
}
