#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace testenv {

// Runs the event loop until done() holds; false when ms pass first. Generous by default: under
// a loaded CI a bus peer or child process may take seconds to answer.
inline bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace testenv
