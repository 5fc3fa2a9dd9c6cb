#include "platform/clipboard/clipboard.h"

#include "platform/installed.h"

Clipboard &Clipboard::shared()
{
    return Installed<Clipboard>::get("Clipboard");
}
