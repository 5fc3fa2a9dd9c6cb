#pragma once

// A process that owns a name on the session bus and never reads a message: every call to the
// name waits until the caller gives up.

#include <QProcess>
#include <QString>

namespace testenv {

// Starts it in process; true once the name is owned.
inline bool startSilentOwner(QProcess &process, const QString &name)
{
    process.start(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
            QStringLiteral("import dbus, signal, sys\nbus = dbus.SessionBus()\nbus.request_name(sys.argv[1])\n"
                           "print('owned', flush=True)\nwhile True: signal.pause()\n"),
            name});
    return process.waitForReadyRead(10000);
}

} // namespace testenv
