// The settings as the app reads them at start-up: the input is the defaults file (or something
// that is no file in its place, see fuzz::placeFile). Every setting
// and the global shortcuts are read from it (a mistyped value gives the default), each value
// written back comes back the same, and the file then holds what was written.
#include "core/app_settings.h"
#include "fuzz_support.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/clock.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/hotkeys/fake_global_keys.h"
#include "tools/tool_shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const QString path = fuzz::folder() + QStringLiteral("/settings/defaults.json");
    QDir(fuzz::folder() + QStringLiteral("/settings")).removeRecursively();
    fuzz::placeFile(path, fuzz::bytes(data, size));

    QuitSaves quit;
    JsonFileDefaultsStore store(
        std::make_shared<DiskStoreFile>(path, JsonFileDefaultsStore::kFile), quit, {Clock::system()});
    FakeLoginItem login;
    AppSettings settings(store, login);
    FakeGlobalKeys keys;
    ToolShortcuts shortcuts(store, keys);
    shortcuts.registerAll();

    QVariantMap read;
    for (const AppSettings::Setting &s : AppSettings::settings()) {
        const QVariant v = settings.value(s.key);
        FUZZ_CHECK(v.metaType() == s.type);
        read.insert(s.key, v);
    }
    FUZZ_CHECK(!settings.orderedEnabledTabs().isEmpty());
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        FUZZ_CHECK(settings.setValue(it.key(), it.value()));

    JsonFileDefaultsStore again(
        std::make_shared<DiskStoreFile>(path, JsonFileDefaultsStore::kFile), quit, {Clock::system()});
    AppSettings reread(again, login);
    for (const AppSettings::Setting &s : AppSettings::settings())
        if (s.kept == AppSettings::Kept::defaults)
            FUZZ_CHECK(reread.value(s.key) == read.value(s.key));
    return 0;
}
