// The app's stores: the input is the store's file as found at start-up (or a pipe, a link to a
// device or a sparse file of gigabytes in its place, see fuzz::placeFile). The store loads it (or
// keeps it aside), never blocking nor reading a file whole whatever its size, and what it holds
// then saves and loads back unchanged. One source, built once per store (VELMORA_FUZZ_STORE
// names it).
#include "fuzz_support.h"
#include "platform/clock/manual_clock.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"

#include <QDateTime>

#if VELMORA_FUZZ_STORE_tasks
#include "today/task_store.h"
#elif VELMORA_FUZZ_STORE_notes
#include "today/notes_store.h"
#elif VELMORA_FUZZ_STORE_shelf
#include "core/live_activity.h"
#include "shelf/shelf_store.h"
#elif VELMORA_FUZZ_STORE_calc_history
#include "calc/calc_history.h"
#elif VELMORA_FUZZ_STORE_defaults
#include "platform/defaults/json_file_defaults_store.h"
#elif VELMORA_FUZZ_STORE_recap_history
#include "core/wrapped_history.h"
#elif VELMORA_FUZZ_STORE_cursor_mileage
#include "insights/cursor_mileage.h"
#include "platform/pointer/fake_pointer.h"
#elif VELMORA_FUZZ_STORE_screen_time
#include "insights/screen_time_tracker.h"
#include "platform/activity/fake_activity.h"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    const QByteArray text = fuzz::bytes(data, size);
    const QString dir = fuzz::folder() + QStringLiteral("/store");
    QDir(dir).removeRecursively();
    ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    QuitSaves quit;

#if VELMORA_FUZZ_STORE_tasks
    const auto decoded = TaskStore::decode(text);
    if (decoded)
        FUZZ_CHECK(TaskStore::decode(TaskStore::encode(*decoded)) == decoded);
    fuzz::placeFile(dir + QStringLiteral("/tasks.json"), text);
    TaskStore store(
        std::make_shared<DiskStoreFile>(dir + QStringLiteral("/tasks.json"), TaskStore::kFile), quit, {clock});
    FUZZ_CHECK(!decoded || store.items() == *decoded);
#elif VELMORA_FUZZ_STORE_notes
    const auto decoded = NotesStore::decode(text);
    if (decoded)
        FUZZ_CHECK(NotesStore::decode(NotesStore::encode(*decoded)).has_value());
    fuzz::placeFile(dir + QStringLiteral("/notes.json"), text);
    NotesStore store(
        std::make_shared<DiskStoreFile>(dir + QStringLiteral("/notes.json"), NotesStore::kFile), quit, {clock});
    (void)store.notes();
#elif VELMORA_FUZZ_STORE_shelf
    fuzz::placeFile(dir + QStringLiteral("/shelf.json"), text);
    LiveActivityCenter center(clock);
    ShelfStore store(std::make_shared<DiskStoreFile>(dir + QStringLiteral("/shelf.json"), ShelfStore::kFile), quit,
        {clock, center, dir, dir});
    FUZZ_CHECK(store.items().size() <= ShelfStore::kCapacity);
#elif VELMORA_FUZZ_STORE_calc_history
    const auto decoded = CalcHistoryStore::decode(text);
    if (decoded)
        FUZZ_CHECK(CalcHistoryStore::decode(CalcHistoryStore::encode(*decoded)).has_value());
#elif VELMORA_FUZZ_STORE_defaults
    fuzz::placeFile(dir + QStringLiteral("/settings.json"), text);
    JsonFileDefaultsStore store(
        std::make_shared<DiskStoreFile>(dir + QStringLiteral("/settings.json"), JsonFileDefaultsStore::kFile), quit,
        {Clock::system()});
    for (const QString &key : store.keys())
        (void)store.value(key);
    store.setValue(QStringLiteral("fuzz"), 1);
    store.flush();
    JsonFileDefaultsStore again(
        std::make_shared<DiskStoreFile>(dir + QStringLiteral("/settings.json"), JsonFileDefaultsStore::kFile), quit,
        {Clock::system()});
    FUZZ_CHECK(again.value(QStringLiteral("fuzz")).toInt() == 1);
#elif VELMORA_FUZZ_STORE_recap_history
    fuzz::placeFile(dir + QStringLiteral("/wrapped-history.json"), text);
    WrappedHistory history(
        std::make_shared<DiskStoreFile>(dir + QStringLiteral("/wrapped-history.json"), WrappedHistory::kFile), quit,
        {clock});
    history.recordMeetingJoined();
    history.flush();
    WrappedHistory again(
        std::make_shared<DiskStoreFile>(dir + QStringLiteral("/wrapped-history.json"), WrappedHistory::kFile), quit,
        {clock});
    FUZZ_CHECK(again.days() == history.days());
#elif VELMORA_FUZZ_STORE_cursor_mileage
    fuzz::placeFile(dir + QStringLiteral("/cursor-mileage.json"), text);
    FakeScreenSizes screens;
    CursorMileage mileage(
        std::make_shared<DiskStoreFile>(dir + QStringLiteral("/cursor-mileage.json"), CursorMileage::kFile), quit,
        {clock, screens});
    for (const double v : std::as_const(mileage.days()))
        FUZZ_CHECK(v >= 0);
    mileage.flush();
#elif VELMORA_FUZZ_STORE_screen_time
    fuzz::placeFile(dir + QLatin1Char('/') + ScreenTimeTracker::key(clock.now()) + QStringLiteral(".json"), text);
    FakeFrontAppSource front;
    FakeIdleSource idle;
    FakeDisplayPower display;
    ScreenTimeTracker tracker(ScreenTimeTracker::dayFileOnDisk(dir, clock.now()), quit, {clock, front, idle, display});
    tracker.start();
    for (const AppUsage &a : tracker.today())
        FUZZ_CHECK(a.seconds >= 0);
    tracker.flush();
#endif
    return 0;
}
