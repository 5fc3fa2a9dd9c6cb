/*
 * Pins the text formatByteCount gives for a table of byte counts and for both ends of the qint64
 * range. Units step by 1000 and precision grows with them: whole KB, at most one decimal for MB,
 * at most two in the larger units shown, with trailing zeros dropped.
 */
#include "core/byte_format.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ByteFormat, ReadsAsFileSizesInDecimalUnits)
{
    const struct
    {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {17'400, "17 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"}, // rounds up into the next unit
        {1'000'000, "1 MB"},
        {1'200'000, "1.2 MB"},
        {1'250'000, "1.3 MB"},
        {12'345'678, "12.3 MB"},
        {999'950'000, "1 GB"},
        {1'000'000'000, "1 GB"},
        {1'234'567'890, "1.23 GB"},
        {2'500'000'000, "2.5 GB"},
        {1'000'000'000'000, "1 TB"},
        {4'567'000'000'000, "4.57 TB"},
        {-1'200'000, "-1.2 MB"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatByteCount(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST(ByteFormat, ExtremesStayReadable)
{
    EXPECT_EQ(formatByteCount(std::numeric_limits<qint64>::max()), QStringLiteral("9.22 EB"));
    // The minimum has no positive counterpart in qint64, so negating it as an integer before
    // scaling would overflow.
    EXPECT_EQ(formatByteCount(std::numeric_limits<qint64>::min()), QStringLiteral("-9.22 EB"));
}
