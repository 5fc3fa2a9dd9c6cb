#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT end the app the orderly way: the handler only writes the signal
// number into a pipe, and the GUI thread reads it and quits the application, so everything that
// saves on aboutToQuit (the notes) still runs.
class QuitSignals final : public QObject
{
    Q_OBJECT
public:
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
