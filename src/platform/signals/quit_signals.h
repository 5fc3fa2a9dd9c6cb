#pragma once

#include "platform/linux_backend.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT end the app the orderly way: the handler only writes the signal
// number into a pipe, and the GUI thread reads it and quits the application, so everything that
// saves on aboutToQuit still runs.
//
// Every quit ends within kQuitDeadlineMs: a watchdog thread, started by the signal or by
// startDeadline(), ends the process if it is still running then. A GUI thread that is busy (a
// long layout) never reads the pipe; a worker stuck in a slow read holds up the ending after the
// stores are saved. The watchdog saves nothing itself: the stores write whole files atomically,
// so what is on disk is each store's last complete save. Once the app said everything is saved
// (noteSaved) it ends with status 0; otherwise by the signal it received, as a supervisor
// expects, or with status 1 for a quit without one, after one line on stderr.
class QuitSignals final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQuitDeadlineMs = 1500;
    // How long a quit waits for the stores' saves; the rest of the deadline is for writing the
    // log and ending.
    static constexpr int kSaveDeadlineMs = 1200;

    // Installs the handlers once for the process; later calls do nothing. Needs the application
    // object.
    static QuitSignals &ensureInstalled();
    // The app is quitting for another reason (the menu's Quit): the same deadline holds.
    static void startDeadline();
    // Every store is written: a process still running at the deadline has nothing left to lose.
    static void noteSaved();
    // A store was not written by the quit's own deadline: the process ends now, as the watchdog
    // would at its deadline (by the signal received, else with status 1), after one line on
    // stderr.
    [[noreturn]] static void endUnsaved();
    // The process may also end by exit() with no quit asked for (Qt's display connection does so
    // when the X server goes): `save` then runs once, with the deadline started. It stands until
    // it has run or is cleared (a quit that saved, an owner that is gone). exit() destroys the
    // function-local statics made after the first call before it runs `save`, so whatever process-
    // wide object `save` reaches (the write's failure list, the log, the clock) is never destroyed.
    static void saveOnExit(std::function<void()> save);
    static void clearExitSave();

signals:
    // On the GUI thread, before the application is asked to quit.
    void received(int signalNumber);

private:
    QuitSignals();
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
