#pragma once

// Waiting for a state under GoogleTest. QTest's QTRY_ macros report a timeout to a QTest runner
// that these tests never start: under GoogleTest they only return from the test, which then
// passes. Use ASSERT_TRUE(testenv::eventually(...)) instead.

#include <QDebug>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace testenv {

// A value as QDebug writes it, or as GoogleTest prints it where QDebug cannot.
template <typename T>
std::string describe(const T &value)
{
    if constexpr (requires(QDebug d, const T &v) { d << v; }) {
        QString text;
        QDebug(&text).nospace() << value;
        return text.toStdString();
    } else {
        return ::testing::PrintToString(value);
    }
}

// Whether check() holds within timeoutMs, processing events meanwhile.
template <typename Check>
::testing::AssertionResult eventually(Check check, int timeoutMs = 5000)
{
    if (QTest::qWaitFor(check, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still false after " << timeoutMs << " ms";
}

// Whether value() equals expected within timeoutMs; a failure shows the last value.
template <typename Value, typename T>
::testing::AssertionResult eventuallyEq(Value value, const T &expected, int timeoutMs = 5000)
{
    if (QTest::qWaitFor([&] { return value() == expected; }, timeoutMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still " << describe(value()) << " after " << timeoutMs
                                         << " ms, expected " << describe(expected);
}

} // namespace testenv
