/*
 * Checks the camera mirror page with a real controller on top of a fake pipeline and a manual
 * clock, so no camera or waiting is needed. Each test calls open() first, which sets up the
 * pipeline, builds controller and page on it and shows the page; showing is what starts the camera
 * when access is granted. The test then pushes frames, failures or time into the pipeline or clock
 * and reads the result from the page, the shared notch state, a rendered image or the pipeline's
 * list of calls.
 */
#include "components/animation.h"
#include "components/prompts.h"
#include "components/text_line.h"
#include "core/notch_state.h"
#include "media/camera_controller.h"
#include "media/ui/mirror_view.h"
#include "platform/camera/fake_camera_pipeline.h"
#include "platform/clock/manual_clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

class MirrorViewTest : public ::testing::Test
{
protected:
    // The switch is static and outlives the test, so TearDown() has to turn animations on again
    // for whichever test runs next.
    void SetUp() override { Anim::setDisabled(true); }
    void TearDown() override { Anim::setDisabled(false); }

    // Access and camera presence are set before the controller exists, so it meets them from the
    // start. Call this once per test: a second call would replace the controller while the old
    // page was still built on it.
    void open(CameraAuthorization a, bool hasCamera, QSize size = {600, 230})
    {
        pipeline.setAuthorization(a);
        pipeline.setHasCamera(hasCamera);
        camera = std::make_unique<CameraController>(pipeline, clock);
        view = std::make_unique<MirrorView>(state, *camera);
        view->resize(size);
        view->show();
    }

    QImage shot() const
    {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(40, 40, 40));
        // DrawChildren without DrawWindowBackground leaves out the page's own background, so the
        // grey filled in above shows wherever nothing is painted.
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    void save(const QString &name) const
    {
        const QString path = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath()) + "/" + name;
        // A failed save ends this helper and marks the test as failed, but the calling test goes
        // on.
        ASSERT_TRUE(shot().save(path));
        std::printf("screenshot: %s\n", qPrintable(path));
    }

    // Members are destroyed in reverse order, so the page goes before the state and controller it
    // refers to, and the controller before its pipeline and clock.
    ManualClock clock;
    FakeCameraPipeline pipeline;
    std::unique_ptr<CameraController> camera;
    NotchState state;
    std::unique_ptr<MirrorView> view;
};

struct StateCase
{
    // Used both in the test name and in the screenshot's file name, so it must be unique and made
    // of letters, digits or underscores, as gtest demands.
    const char *name;
    CameraAuthorization auth;
    bool hasCamera;
    bool running;
    bool failed;
    const char *subtitle;
    const char *page;
};

class MirrorStateTest : public MirrorViewTest, public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(MirrorStateTest, SubtitleAndPageFollowTheCamera)
{
    const StateCase &c = GetParam();
    open(c.auth, c.hasCamera);
    // With neither flag set the page stays as open() left it, which is how the "starting" case is
    // reached.
    if (c.running)
        pipeline.setRunning(true);
    if (c.failed)
        pipeline.fail(QStringLiteral("busy"));
    EXPECT_EQ(view->subtitle(), QString::fromUtf8(c.subtitle));
    // The page also publishes its subtitle to the notch header, and the two must agree.
    EXPECT_EQ(state.headerSubtitle(), QString::fromUtf8(c.subtitle));
    EXPECT_EQ(view->pageName(), QString::fromUtf8(c.page));
    save(QStringLiteral("mirror-%1.png").arg(QString::fromLatin1(c.name)));
}

// Denied and restricted access share one page. Their rows do have a camera, so the missing access
// alone decides the outcome; the "noCamera" row turns this round with access granted.
INSTANTIATE_TEST_SUITE_P(States, MirrorStateTest,
    ::testing::Values(
        StateCase {"denied", CameraAuthorization::denied, true, false, false, "Camera access is off", "denied"},
        StateCase {"restricted", CameraAuthorization::restricted, true, false, false, "Camera access is off", "denied"},
        StateCase {"noCamera", CameraAuthorization::authorized, false, false, false, "No camera found", "noCamera"},
        StateCase {"starting", CameraAuthorization::authorized, true, false, false, "Starting camera…", "preview"},
        StateCase {"live", CameraAuthorization::authorized, true, true, false,
            "Live · camera stops when the notch closes", "preview"},
        StateCase {"failed", CameraAuthorization::authorized, true, false, true, "Camera unavailable", "failed"},
        StateCase {"notDetermined", CameraAuthorization::notDetermined, true, false, false,
            "Camera check before a call", "prompt"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(MirrorViewTest, FailedPageSaysWhy)
{
    open(CameraAuthorization::authorized, true);
    // The pipeline never reports that it runs, so reaching the start timeout exactly is enough to
    // make the controller give up.
    clock.advance(CameraController::kStartTimeoutMs);
    EXPECT_EQ(view->failure()->text(), "The camera couldn't be started");
    EXPECT_EQ(view->failure()->subtitle(), "It may be in use by another app.");
    EXPECT_EQ(view->pageName(), "failed");
}

TEST_F(MirrorViewTest, FrameIsFourByThreeAsTallAsThePage)
{
    open(CameraAuthorization::authorized, true, {600, 300});
    // A height of 300 gives a width of 300 * 4 / 3 = 400, centred in 600 with 100 on either side.
    EXPECT_EQ(view->preview()->frameRect(), QRectF(100, 0, 400, 300));
    view->resize(300, 300);
    // The 400 wanted for this height do not fit, so the width stops at the page's 300 while the
    // height stays, and the frame becomes square.
    EXPECT_EQ(view->preview()->frameRect(), QRectF(0, 0, 300, 300));
}

TEST_F(MirrorViewTest, PaintsTheFrameMirrored)
{
    // At 400 by 300 the frame fills the page, so x = 100 and x = 300 are the middles of its two
    // halves.
    open(CameraAuthorization::authorized, true, {400, 300});
    pipeline.setRunning(true);
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    // The temporary painter ends with this statement, so the image is finished before it is
    // pushed.
    QPainter(&frame).fillRect(0, 0, 320, 480, Qt::red); // the camera sees red on its left
    pipeline.pushFrame(frame);
    const QImage image = shot();
    save(QStringLiteral("mirror-live-frame.png"));
    EXPECT_EQ(image.pixelColor(300, 150), QColor(Qt::red)) << "left in the camera is right in a mirror";
    EXPECT_EQ(image.pixelColor(100, 150), QColor(Qt::blue));
}

TEST_F(MirrorViewTest, ConvertsFramesOnlyWhileShownAndStopsTheCameraWhenHidden)
{
    open(CameraAuthorization::authorized, true, {400, 300});
    EXPECT_EQ(pipeline.calls(), QStringList {"start"});
    pipeline.setRunning(true);
    // The pixels are left unset because the number of conversions is what counts; rendering the
    // page through shot() makes it convert the frame.
    pipeline.pushFrame(QImage(64, 48, QImage::Format_RGB32));
    (void)shot();
    const int painted = pipeline.conversions();
    EXPECT_GT(painted, 0);
    view->hide();
    EXPECT_EQ(pipeline.calls().last(), "stop");
    pipeline.pushFrame(QImage(64, 48, QImage::Format_RGB32));
    // A repaint wrongly queued for the hidden page would run here and raise the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(pipeline.conversions(), painted);
    view->show();
    EXPECT_EQ(pipeline.calls().last(), "start") << "coming back starts it again";
    EXPECT_TRUE(camera->isInUseByUs());
}

TEST_F(MirrorViewTest, DeniedPageExplainsAndOffersHelp)
{
    open(CameraAuthorization::denied, true);
    ASSERT_NE(view->deniedPrompt(), nullptr);
    const auto lines = view->findChildren<TextLine *>();
    bool help = false;
    // The help text is looked for in all nested text lines, by the word in its curly quotes, so
    // its place in the layout may change freely.
    for (const TextLine *l : lines)
        help = help || l->text().contains(QStringLiteral("\u201cvideo\u201d"));
    EXPECT_TRUE(help);
    EXPECT_TRUE(pipeline.calls().isEmpty()) << "never started without access";
}

} // namespace
