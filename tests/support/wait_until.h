#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QString>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Waiting for a state under GoogleTest: ASSERT_TRUE(testenv::waitUntil(...)), or
// ASSERT_TRUE(QTest::qWaitFor(...)) where objects deleted later must be gone. QTest's QTRY_
// macros report a timeout to a QTest runner these tests never start: under GoogleTest they only
// return from the test, which then passes.

namespace testenv {

// Runs the event loop until done() holds; false when ms pass first. Generous by default: under
// a loaded CI a bus peer or child process may take seconds to answer. Between events the loop
// sleeps (a wait that spins takes a core from every other test running beside it); a timer of
// its own wakes it every few milliseconds, so a state that changes without an event on this
// thread (another thread's, a file's) is seen as soon.
inline bool waitUntil(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A value as QDebug writes it, or as GoogleTest prints it where QDebug cannot.
template <typename T> std::string describe(const T &value)
{
    if constexpr (requires(QDebug d, const T &v) { d << v; }) {
        QString text;
        QDebug(&text).nospace() << value;
        return text.toStdString();
    } else {
        return ::testing::PrintToString(value);
    }
}

// Whether value() equals expected within ms, waiting as QTRY_COMPARE did (objects deleted later
// are deleted meanwhile); a failure shows the last value.
template <typename Value, typename T>
::testing::AssertionResult eventuallyEq(Value value, const T &expected, int ms = 10000)
{
    if (QTest::qWaitFor([&] { return value() == expected; }, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still " << describe(value()) << " after " << ms << " ms, expected "
                                         << describe(expected);
}

// Delivers every call queued on this thread so far (a queued signal or invokeMethod): whatever
// such a call would have done is done when it returns true.
inline bool drainQueued(int ms = 10000)
{
    bool delivered = false;
    QObject marker;
    QMetaObject::invokeMethod(
        &marker, [&] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return delivered; }, ms);
}

// Runs the event loop until `periods` periods of `ms` have passed on a timer of its own. Timers
// are served in the order they fall due, so on a loaded machine too every timer due before it
// (a retry, a blink, a rest period) has run by then: what did not happen then did not happen.
inline bool passTimerPeriods(int ms, int periods)
{
    int fired = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(ms);
    return QTest::qWaitFor([&] { return fired >= periods; }, 60000);
}

} // namespace testenv
