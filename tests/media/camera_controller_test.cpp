/*
 * Drives a camera controller over a fake pipeline and a clock moved by hand, so its time limits
 * are checked to the millisecond without a device or real waiting. The tests play both sides: they
 * call the controller as the interface would and make the pipeline report running, errors or
 * device changes. They then compare the controller's state and the ordered list of calls the
 * pipeline received. The last test leaves this rig and checks access against permissions of real
 * files.
 */
#include "media/camera_controller.h"
#include "platform/camera/camera_access.h"
#include "platform/camera/fake_camera_pipeline.h"
#include "platform/clock/manual_clock.h"
#include "support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The clock and the pipeline are declared before the controller that is built on them, so they are
// destroyed after it.
struct CameraRig
{
    ManualClock clock;
    FakeCameraPipeline pipeline;
    std::unique_ptr<CameraController> camera;

    explicit CameraRig(CameraAuthorization a = CameraAuthorization::authorized, bool hasCamera = true)
    {
        // Set before the controller exists, so it finds this access and device state from its
        // first moment.
        pipeline.setAuthorization(a);
        pipeline.setHasCamera(hasCamera);
        camera = std::make_unique<CameraController>(pipeline, clock);
    }
};

// With times counted from the first advance, stop() stamps at 10000 and the late notice at 11000.
// The four second window therefore ends at 15000, not at 14000: still in use at 14999, free at
// 15000.
TEST(CameraControllerTest, OwnUseLastsUntilFourSecondsAfterTheLaterStamp)
{
    CameraRig rig;
    EXPECT_FALSE(rig.camera->isInUseByUs());
    rig.camera->start();
    EXPECT_TRUE(rig.camera->isInUseByUs()) << "from the request on, before the camera runs";
    rig.pipeline.setRunning(true);
    rig.clock.advance(10000);
    rig.camera->stop(); // stamps; the pipeline reports stopped in the same breath
    rig.clock.advance(1000);
    // The pipeline already counts as stopped, so it has to run again before it can report another
    // stop.
    rig.pipeline.setRunning(true);
    rig.pipeline.setRunning(false); // a late stop notice stamps again
    rig.clock.advance(CameraController::kOwnUseWindowMs - 1);
    EXPECT_TRUE(rig.camera->isInUseByUs());
    rig.clock.advance(1);
    EXPECT_FALSE(rig.camera->isInUseByUs());
}

// The clock has not moved, so a stamp made here would show at once as own use.
TEST(CameraControllerTest, StopWhileIdleStampsNothing)
{
    CameraRig rig;
    rig.camera->stop();
    EXPECT_FALSE(rig.camera->isInUseByUs());
    EXPECT_EQ(rig.pipeline.calls(), QStringList {"stop"}) << "every collapse stops the camera";
}

// A refused start must leave no trace: the pipeline gets no call and the camera does not count as
// used by us, although start() was called.
TEST(CameraControllerTest, StartsOnlyWithAccessAndACamera)
{
    for (const auto &[auth, has] : {std::pair(CameraAuthorization::denied, true),
             std::pair(CameraAuthorization::restricted, true), std::pair(CameraAuthorization::authorized, false)}) {
        CameraRig rig(auth, has);
        rig.camera->start();
        EXPECT_TRUE(rig.pipeline.calls().isEmpty());
        EXPECT_FALSE(rig.camera->isInUseByUs());
    }
}

TEST(CameraControllerTest, LeavingAndComingBackStopsAndStartsAgain)
{
    CameraRig rig;
    rig.camera->start();
    rig.pipeline.setRunning(true);
    rig.camera->stop();
    rig.camera->start();
    EXPECT_EQ(rig.pipeline.calls(), (QStringList {"start", "stop", "start"}));
    EXPECT_TRUE(rig.camera->wantsRunning());
}

TEST(CameraControllerTest, NotRunningFiveSecondsAfterStartFailsAndAStartTriesAgain)
{
    CameraRig rig;
    rig.camera->start();
    // One millisecond short of the limit, then exactly on it: the failure falls on the limit
    // itself.
    rig.clock.advance(CameraController::kStartTimeoutMs - 1);
    EXPECT_FALSE(rig.camera->hasFailed());
    rig.clock.advance(1);
    EXPECT_TRUE(rig.camera->hasFailed());
    // Leaving clears the failure, so the next start begins afresh with a full time limit.
    rig.camera->stop();
    EXPECT_FALSE(rig.camera->hasFailed());
    rig.camera->start();
    EXPECT_EQ(rig.pipeline.calls().count("start"), 2) << "a failure is not final";
    rig.pipeline.setRunning(true);
    // The pipeline reported running in time, so letting the whole limit pass must no longer raise
    // a failure.
    rig.clock.advance(CameraController::kStartTimeoutMs);
    EXPECT_FALSE(rig.camera->hasFailed());
}

TEST(CameraControllerTest, ErrorWhileWantedFails)
{
    CameraRig rig;
    rig.pipeline.fail(QStringLiteral("busy"));
    EXPECT_FALSE(rig.camera->hasFailed()) << "nobody asked for the camera";
    rig.camera->start();
    rig.pipeline.fail(QStringLiteral("busy"));
    EXPECT_TRUE(rig.camera->hasFailed());
}

TEST(CameraControllerTest, DeviceChangeDropsTheInputAndRestartsWhileShown)
{
    CameraRig rig;
    rig.camera->start();
    rig.pipeline.setRunning(true);
    rig.pipeline.setHasCamera(false);
    // Changing the device state is silent; plug() is what tells the controller to look again.
    rig.pipeline.plug();
    EXPECT_FALSE(rig.camera->hasCamera());
    EXPECT_FALSE(rig.camera->isRunning());
    rig.pipeline.setHasCamera(true);
    rig.pipeline.plug();
    EXPECT_TRUE(rig.camera->hasCamera());
    // Both device changes reset the input, but a start follows just the second, when a camera is
    // there and still wanted.
    EXPECT_EQ(rig.pipeline.calls(), (QStringList {"start", "reset", "reset", "start"}));

    rig.camera->stop();
    rig.pipeline.plug();
    EXPECT_EQ(rig.pipeline.calls().last(), "reset") << "not shown: nothing starts";
}

// The refused start() is remembered as a wish. Once access is granted, requestAccess() acts on it
// without a second start().
TEST(CameraControllerTest, AccessGrantedWhileShownStartsAtOnce)
{
    CameraRig rig(CameraAuthorization::denied);
    rig.camera->start();
    EXPECT_TRUE(rig.pipeline.calls().isEmpty());
    rig.camera->requestAccess();
    EXPECT_TRUE(rig.pipeline.calls().isEmpty()) << "nothing changed, nothing happens";
    rig.pipeline.setAuthorization(CameraAuthorization::authorized);
    rig.camera->requestAccess();
    EXPECT_EQ(rig.pipeline.calls(), QStringList {"start"});
}

TEST(CameraAccessTest, FollowsTheNodesPermissions)
{
    const QString dev = testenv::freshDir(QStringLiteral("dev"));
    EXPECT_EQ(CameraAccess::check({}, dev), CameraAuthorization::authorized) << "no node at all";
    testenv::writeFile(dev + "/video0", {});
    // A plain file serves as the node, since the check goes by permissions. Reading and writing
    // are both needed: with reading alone, below, access is denied.
    QFile::setPermissions(dev + "/video0", QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(CameraAccess::check({}, dev), CameraAuthorization::authorized);
    if (::geteuid() != 0) { // root reads everything: the refusal cannot be staged
        QFile::setPermissions(dev + "/video0", QFile::ReadOwner);
        EXPECT_EQ(CameraAccess::check(dev + "/video0", dev), CameraAuthorization::denied);
    }
}

} // namespace
