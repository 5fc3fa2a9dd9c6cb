// A tiny app for the exit-time save's test, run on the address sanitizer: it registers the
// exit-time save, which asks every store the quit waits on as the app's does, then a store's save fails (its folder is
// a file), then a change is left pending behind a lock another copy holds, and the process ends by exit() as Qt's
// display connection ends it when the X server goes. Whatever the save reaches after exit() began must still be alive;
// the sanitizer ends the process with its report otherwise.
#include "platform/clock/clock.h"
#include "platform/defaults/json_file_defaults_store.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"
#include "platform/files/shared_save.h"
#include "platform/signals/quit_signals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/config");
    QuitSaves quit;
    JsonFileDefaultsStore store(
        std::make_shared<DiskStoreFile>(folder + QStringLiteral("/defaults.json"), JsonFileDefaultsStore::kFile), quit,
        {Clock::system()});
    // A file where the store's folder should be: its first save fails.
    {
        QFile blocker(folder);
        if (!blocker.open(QIODevice::WriteOnly))
            return 2;
    }
    QuitSignals::ensureInstalled();
    QuitSignals::saveOnExit([&quit] {
        SharedSave::stopWaitingForLocks();
        const auto unsaved = quit.saveAll(QDeadlineTimer(QuitSignals::kSaveDeadlineMs));
        if (!unsaved.isEmpty())
            std::fputs("not every store saved\n", stderr);
    });

    store.setValue(QStringLiteral("first"), 1);
    store.flush();

    // The folder is there now, but another copy holds its lock: the next save waits on its worker.
    QFile::remove(folder);
    if (!QDir().mkpath(folder))
        return 2;
    const int held = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (held < 0 || ::flock(held, LOCK_EX) != 0)
        return 2;
    store.setValue(QStringLiteral("second"), 2);

    std::fputs("ending by exit()\n", stderr);
    std::exit(1);
}
