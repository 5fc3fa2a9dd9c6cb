// Hook event lines: the input reaches the alert centre in up to four appends (split at 0xff
// bytes), so lines cut between two reads are covered too.
#include "agents/claude_alert_center.h"
#include "core/app_settings.h"
#include "core/live_activity.h"
#include "fuzz_support.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/files/fake_file_locks.h"
#include "platform/files/fake_file_watch.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::app();
    static const QString path = [] {
        const QString p = fuzz::folder() + QStringLiteral("/Velmora/claude-events.jsonl");
        qputenv("PERCHKIT_CLAUDE_EVENTS", QFile::encodeName(p));
        qputenv("PERCHKIT_CLAUDE_SETTINGS", QFile::encodeName(fuzz::folder() + QStringLiteral("/settings.json")));
        return p;
    }();
    fuzz::writeFile(path, QByteArray());

    ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    LiveActivityCenter center(clock);
    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings(store, login);
    FakeFileWatch watch;
    FakeFileLocks locks;
    ClaudeAlertCenter alerts(ClaudeAlertCenter::Dependencies {clock, center, settings, {}, watch, locks});
    alerts.start();

    const QList<QByteArray> pieces = fuzz::bytes(data, size).split('\xff');
    for (qsizetype i = 0; i < pieces.size() && i < 4; ++i) {
        QFile f(path);
        if (f.open(QIODevice::Append))
            f.write(pieces[i]);
        f.close();
        alerts.readNew();
        clock.advance(60000);
    }
    FUZZ_CHECK(alerts.pendingCount() >= 0);
    return 0;
}
