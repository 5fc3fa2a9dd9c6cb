/*
 * Checks how environment variables become launch options, with a test for each kind of value:
 * exact flags, a strict number, a looser positive number, and paths. A test sets a variable, reads
 * the options afresh and unsets it at the end. The unsetting matters because the environment
 * belongs to the whole process, and a leftover value would reach later tests.
 */
#include "app/demo_mode.h"
#include "app/launch_options.h"

#include <QDir>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(LaunchOptions, AFlagIsOnOnlyForTheExactValueOne)
{
    // The text is compared, not converted: 01 and a 1 with a trailing space would both pass as the
    // number one, yet neither turns the flag on.
    const std::vector<std::pair<const char *, bool>> cases
        = {{"1", true}, {"true", false}, {"01", false}, {"1 ", false}, {"", false}, {"yes", false}};
    for (const auto &[value, expected] : cases) {
        qputenv("PERCHKIT_DEMO", value);
        qputenv("PERCHKIT_BACKDROP", value);
        EXPECT_EQ(DemoMode::fromEnvironment(), expected) << value;
        EXPECT_EQ(LaunchOptions::fromEnvironment().backdrop, expected) << value;
    }
    qunsetenv("PERCHKIT_DEMO");
    qunsetenv("PERCHKIT_BACKDROP");
    EXPECT_FALSE(DemoMode::fromEnvironment());
    EXPECT_FALSE(LaunchOptions::fromEnvironment().backdrop);
}

TEST(LaunchOptions, TestMeetingVariableMustBeWhollyAFiniteNumber)
{
    struct Row
    {
        const char *value;
        std::optional<double> parsed;
    };
    // Zero and negative numbers are accepted here, but a space on either side, a unit or a decimal
    // comma refuses the whole text. 1e999 is too large for a double and is refused just like inf.
    for (const Row r : {Row {"120", 120.0}, Row {"90.5", 90.5}, Row {"-5", -5.0}, Row {"-5.5", -5.5}, Row {"+30", 30.0},
             Row {"1e3", 1000.0}, Row {".5", 0.5}, Row {"0", 0.0}, Row {"abc", std::nullopt}, Row {"90s", std::nullopt},
             Row {"12abc", std::nullopt}, Row {" 90", std::nullopt}, Row {"90 ", std::nullopt}, Row {"", std::nullopt},
             Row {"+", std::nullopt}, Row {"+-5", std::nullopt}, Row {"90,5", std::nullopt}, Row {"nan", std::nullopt},
             Row {"inf", std::nullopt}, Row {"-infinity", std::nullopt}, Row {"1e999", std::nullopt}}) {
        qputenv("PERCHKIT_TEST_MEETING", r.value);
        EXPECT_EQ(LaunchOptions::fromEnvironment().testMeetingIn, r.parsed) << r.value;
    }
    qunsetenv("PERCHKIT_TEST_MEETING");
    EXPECT_FALSE(LaunchOptions::fromEnvironment().testMeetingIn);
}

TEST(LaunchOptions, PomodoroTestBlockMustBeAPositiveNumber)
{
    struct Row
    {
        const char *value;
        std::optional<double> parsed;
    };
    // Looser and stricter than the meeting variable at once: spaces around the number are ignored,
    // so 2.5 between blanks is read, but zero and negative numbers give no value.
    for (const Row r : {Row {"5", 5.0}, Row {" 2.5 ", 2.5}, Row {"0", std::nullopt}, Row {"-3", std::nullopt},
             Row {"abc", std::nullopt}, Row {"", std::nullopt}, Row {"nan", std::nullopt}, Row {"inf", std::nullopt}}) {
        qputenv("PERCHKIT_POMODORO_TEST", r.value);
        EXPECT_EQ(LaunchOptions::fromEnvironment().pomodoroTest, r.parsed) << r.value;
    }
    qunsetenv("PERCHKIT_POMODORO_TEST");
    EXPECT_FALSE(LaunchOptions::fromEnvironment().pomodoroTest);
}

TEST(LaunchOptions, FoldersAndFilesAreUsedWheneverSet)
{
    qputenv("PERCHKIT_AI_HOME", "/srv/agents");
    qputenv("PERCHKIT_SCREENSHOT_DIR", "/tmp/shots");
    EXPECT_EQ(LaunchOptions::fromEnvironment().aiHome, QStringLiteral("/srv/agents"));
    EXPECT_EQ(LaunchOptions::fromEnvironment().screenshotDir, QStringLiteral("/tmp/shots"));
    // An empty agent home names the working folder.
    qputenv("PERCHKIT_AI_HOME", "");
    // Set but empty is not the same as unset: this gives the working folder, while the unset
    // variable below gives no value.
    EXPECT_EQ(LaunchOptions::fromEnvironment().aiHome, QDir::currentPath());
    qunsetenv("PERCHKIT_AI_HOME");
    qunsetenv("PERCHKIT_SCREENSHOT_DIR");
    const LaunchOptions unset = LaunchOptions::fromEnvironment();
    EXPECT_FALSE(unset.aiHome);
    EXPECT_FALSE(unset.screenshotDir);
    // No test here sets a variable for this one, so the check expects the surrounding environment
    // to leave it unset too.
    EXPECT_FALSE(unset.updateFeed);
}

} // namespace
