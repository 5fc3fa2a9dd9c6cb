#include "app/launch_options.h"

#include <gtest/gtest.h>

namespace {

TEST(LaunchOptions, TestMeetingVariableMustBeAWholeNumber)
{
    struct Row
    {
        const char *value;
        std::optional<double> parsed;
    };
    for (const Row r : {Row {"120", 120.0}, Row {"-5.5", -5.5}, Row {"abc", std::nullopt}, Row {"12abc", std::nullopt},
             Row {"", std::nullopt}}) {
        qputenv("PERCHKIT_TEST_MEETING", r.value);
        EXPECT_EQ(LaunchOptions::fromEnvironment().testMeetingIn, r.parsed) << r.value;
    }
    qunsetenv("PERCHKIT_TEST_MEETING");
    EXPECT_FALSE(LaunchOptions::fromEnvironment().testMeetingIn);
}

} // namespace
