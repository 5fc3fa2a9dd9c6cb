// Desktop entries: the input is one .desktop file, read as the screen-time page reads them.
#include "platform/activity/desktop_entries.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    static const QString path = fuzz::folder() + QStringLiteral("/applications/org.example.App.desktop");
    fuzz::writeFile(path, fuzz::bytes(data, size));
    if (const auto entry = DesktopEntries::read(path))
        FUZZ_CHECK(!entry->id.isEmpty());
    return 0;
}
