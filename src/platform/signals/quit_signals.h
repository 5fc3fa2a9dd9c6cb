#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT end the app the orderly way: the handler only writes the signal
// number into a pipe, and the GUI thread reads it and quits the application, so everything that
// saves on aboutToQuit (the notes) still runs.
//
// A GUI thread that is busy (a long layout, a peer that hangs a call) never reads the pipe, so a
// watchdog thread ends the process if it is still running kQuitDeadlineMs after the signal. It
// saves nothing itself: the stores belong to the GUI thread and write whole files atomically, so
// what is on disk is each store's last complete save, and at most the change still waiting for
// its deferred save is lost. It ends the process by the signal it received, as a supervisor
// expects, after one line on stderr.
class QuitSignals final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQuitDeadlineMs = 1500;

    // Installs the handlers once for the process; later calls do nothing. Needs the application
    // object.
    static QuitSignals &ensureInstalled();

signals:
    // On the GUI thread, before the application is asked to quit.
    void received(int signalNumber);

private:
    QuitSignals();
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
