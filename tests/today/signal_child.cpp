// A tiny app for the termination-signal test: makes an edit whose deferred save never fires on
// its own (the clock stands still), says "ready" and waits for a signal.
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "today/notes_store.h"

#include "platform/clock/manual_clock.h"
#include "platform/signals/quit_signals.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    ManualClock clock;
    QuitSignals::ensureInstalled();
    QuitSaves quit;
    NotesStore store(std::make_shared<DiskStoreFile>(dir + QStringLiteral("/notes.json"), NotesStore::kFile), quit,
        {clock, dir + QStringLiteral("/notes.md")});
    // As the app's root does: every store is written when the app quits.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &store, [&store] { store.flush(); });
    store.setText(QStringLiteral("unsaved edit"));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
