// A tiny app for the termination-signal test: installs the app's signal handling, says "ready",
// then either waits in its event loop or keeps its GUI thread busy for a minute without ever
// returning to it, as a runaway layout would.
#include "platform/signals/quit_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool busy = argc > 1 && std::strcmp(argv[1], "busy") == 0;
    QuitSignals::ensureInstalled();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { std::printf("quit in order\n"); });
    QTimer::singleShot(0, &app, [busy] {
        std::printf("ready\n");
        std::fflush(stdout);
        if (!busy)
            return;
        QElapsedTimer spent;
        spent.start();
        volatile unsigned long spin = 0;
        while (spent.elapsed() < 60'000)
            spin = spin + 1;
    });
    return app.exec();
}
