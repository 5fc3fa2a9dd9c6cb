// Desktop entries: the input is one .desktop file, read as the screen-time page reads them.
#include "platform/activity/desktop_entries.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    static const QString path = fuzz::folder() + QStringLiteral("/applications/org.example.App.desktop");
    fuzz::writeFile(path, fuzz::bytes(data, size));
    if (const auto entry = DesktopEntries::read(path)) {
        FUZZ_CHECK(!entry->id.isEmpty());
        // Whatever the file holds, what is kept of it is bounded.
        for (const QString *value : {&entry->name, &entry->iconName, &entry->startupWMClass, &entry->tryExec})
            FUZZ_CHECK(value->size() <= DesktopEntries::kMaxValueBytes);
        FUZZ_CHECK(entry->categories.size() <= DesktopEntries::kMaxListItems);
    }
    return 0;
}
