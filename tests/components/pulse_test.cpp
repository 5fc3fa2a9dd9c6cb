#include "components/pulse.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Pulse, StepsOneLevelAtATimeAndHoldsBetweenChanges)
{
    const Anim::Pulse::Shape shapes[] = {{1.2, 0.35, 12}, {1.6, 0.4, 12}, {1.0, 0.5, 2}};
    for (const auto &shape : shapes) {
        const std::vector<double> changes = Anim::Pulse::changeTimes(shape);
        ASSERT_EQ(int(changes.size()), 2 * (shape.levels - 1)) << "down and back up";
        EXPECT_EQ(Anim::Pulse::levelAt(shape, 0), shape.levels - 1); // starts fully opaque
        EXPECT_DOUBLE_EQ(Anim::Pulse::levelOpacity(shape, shape.levels - 1), 1.0);
        EXPECT_DOUBLE_EQ(Anim::Pulse::levelOpacity(shape, 0), shape.floor);
        double before = 0;
        for (double t : changes) {
            ASSERT_GT(t, before);
            ASSERT_LT(t, shape.periodSeconds);
            // Constant up to the change, one level off just after it: never a skipped level.
            const int held = Anim::Pulse::levelAt(shape, (before + t) / 2);
            EXPECT_EQ(Anim::Pulse::levelAt(shape, t - 1e-6), held);
            EXPECT_EQ(std::abs(Anim::Pulse::levelAt(shape, t + 1e-6) - held), 1) << t;
            before = t;
        }
        EXPECT_EQ(Anim::Pulse::levelAt(shape, shape.periodSeconds / 2), 0) << "the floor at mid-breath";
    }
}
