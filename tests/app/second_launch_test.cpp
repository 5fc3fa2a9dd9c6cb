// What a launch does and says when another copy runs for the same user and display.
#include "app/second_launch.h"
#include "platform/instance/fake_running_copy.h"

#include <gtest/gtest.h>

namespace {

using Outcome = RunningCopy::Outcome;

TEST(SecondLaunch, EndsWithOneLineAndAStatusUnlessItIsTheFirst)
{
    struct Case
    {
        Outcome outcome;
        bool otherIsDemo;
        bool demo;
        bool start;
        int status;
        const char *line;
    };
    const Case cases[] = {
        {Outcome::claimed, false, false, true, 0, ""},
        {Outcome::claimed, false, true, true, 0, ""},
        {Outcome::handedOver, false, false, false, 0, "Velmora is already running; opened its panel."},
        {Outcome::handedOver, true, true, false, 0, "Velmora is already running; opened its panel."},
        // Trying the demo beside the real thing, and the other way round: the user learns why
        // the panel shows what it shows.
        {Outcome::handedOver, false, true, false, 0,
            "Velmora is already running; opened its panel. Quit it to try the demo."},
        {Outcome::handedOver, true, false, false, 0,
            "Velmora is already running in demo mode; opened its panel. Quit it to use your own data."},
        {Outcome::running, false, false, false, 0, "Velmora is already running on this display."},
        {Outcome::notAnswering, false, false, false, 1,
            "Velmora is already running but is not answering; quit it and launch again."},
    };
    for (const Case &c : cases) {
        FakeRunningCopy copy;
        copy.answer = {c.outcome, c.otherIsDemo, QStringLiteral("detail")};
        const SecondLaunch::Decision d = SecondLaunch::decide(copy, c.demo);
        const std::string what = "outcome " + std::to_string(int(c.outcome)) + ", demo " + std::to_string(c.demo);
        EXPECT_EQ(copy.claims, 1) << what;
        EXPECT_EQ(copy.claimedAsDemo, c.demo) << what << ": the running copy tells later launches its mode";
        EXPECT_EQ(d.start, c.start) << what;
        if (!c.start) {
            EXPECT_EQ(d.exitStatus, c.status) << what;
            EXPECT_EQ(d.line.toStdString(), c.line) << what;
            EXPECT_FALSE(d.line.contains(u'\n')) << what;
        }
    }
}

} // namespace
