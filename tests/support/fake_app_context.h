#pragma once

// The context every area is set up with, over fakes: what an area's setup test starts from.
// Header only: each test binary already links the fakes it names.
#include "core/app_context.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "core/wrapped_history.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clipboard/fake_clipboard.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/desktop/fake_desktop_opener.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/notifier/fake_user_notifier.h"
#include "platform/session/fake_login_session.h"
#include "platform/sound/recording_sound_player.h"

#include <QDateTime>
#include <QString>

struct FakeAppContext
{
    // historyFile: where the recap history is kept; start: the clock's first reading.
    explicit FakeAppContext(
        const QString &historyFile, const QDateTime &start = QDateTime(QDate(2026, 3, 2), QTime(10, 0)))
        : clock(start)
        , history(std::make_shared<DiskStoreFile>(historyFile, WrappedHistory::kFile), quit, {clock})
    { }

    ManualClock clock;
    // The quit the history's saves, and those of any other store a test makes, join.
    QuitSaves quit;
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings {store, login};
    LiveActivityCenter activities {clock};
    WrappedHistory history;
    FakeDesktopOpener opener;
    FakeUserNotifier notifier;
    RecordingSoundPlayer sound;
    FakeLoginSession session;
    FakeClipboard clipboard;
    AppContext app {clock, settings, store, activities, history, opener, clipboard, notifier, sound, session};
};
