#include "components/animation.h"
#include "components/fader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs the event loop until `done` or the deadline.
template <typename F> bool spinUntil(F done, int timeoutMs = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

double peakOf(NotchTheme::Spring spring)
{
    Anim::SpringValue v(spring, 0);
    v.setTarget(1);
    double peak = 0;
    for (int i = 0; i < 200 && v.isMoving(); ++i) {
        Anim::Ticker::instance().advance(0.016);
        peak = std::max(peak, v.value());
    }
    return peak;
}

} // namespace

TEST(Ticker, IdleHasNoTimer)
{
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
    EXPECT_EQ(Anim::Ticker::instance().activeCount(), 0);
}

TEST(Ticker, RunsWhileSomethingMovesAndStopsAfter)
{
    int updates = 0;
    Anim::SpringValue v(NotchTheme::snappy, 0, [&] { ++updates; });
    v.setTarget(1);
    EXPECT_TRUE(Anim::Ticker::instance().isRunning());
    ASSERT_TRUE(spinUntil([&] { return !v.isMoving(); }));
    EXPECT_DOUBLE_EQ(v.value(), 1.0);
    EXPECT_GT(updates, 5);
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
    EXPECT_EQ(Anim::Ticker::instance().activeCount(), 0);
}

TEST(Ticker, DestroyedAnimationLeavesTheTicker)
{
    {
        Anim::SpringValue v(NotchTheme::content, 0);
        v.setTarget(10);
        EXPECT_EQ(Anim::Ticker::instance().activeCount(), 1);
    }
    EXPECT_EQ(Anim::Ticker::instance().activeCount(), 0);
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
}

// An animation started in a busy turn of the event loop (a panel building its views before its
// first frame) begins at its start: its first step is one frame, not the time the turn took.
TEST(Ticker, AnAnimationStartedInABusyTurnBeginsWithOneFrame)
{
    Anim::SpringValue live(NotchTheme::morph, 0);
    live.setTarget(1);
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 80) { } // the rest of the turn that started it
    ASSERT_TRUE(spinUntil([&] { return live.value() > 0; }));
    Anim::SpringValue oneFrame(NotchTheme::morph, 0);
    oneFrame.setTarget(1);
    oneFrame.step(Anim::Ticker::kFrameMs / 1000.0);
    EXPECT_NEAR(live.value(), oneFrame.value(), 1e-9);
}

TEST(Spring, SettlesOnTargetWithinAFewResponses)
{
    for (NotchTheme::Spring s : {NotchTheme::morph, NotchTheme::snappy, NotchTheme::content, NotchTheme::bouncy}) {
        Anim::SpringValue v(s, 0);
        v.setTarget(1);
        Anim::Ticker::instance().advance(s.response * 6);
        EXPECT_FALSE(v.isMoving()) << s.response;
        EXPECT_DOUBLE_EQ(v.value(), 1.0);
        EXPECT_DOUBLE_EQ(v.velocity(), 0.0);
    }
}

TEST(Spring, LowerDampingOvershootsMore)
{
    const double bouncy = peakOf(NotchTheme::bouncy);
    const double snappy = peakOf(NotchTheme::snappy);
    EXPECT_GT(bouncy, 1.0);
    EXPECT_GT(bouncy, snappy);
    EXPECT_LT(peakOf({0.3, 1.0}), 1.0 + 1e-6); // critically damped: no overshoot
}

TEST(Spring, RetargetKeepsVelocity)
{
    Anim::SpringValue v(NotchTheme::content, 0);
    v.setTarget(1);
    Anim::Ticker::instance().advance(0.05);
    const double speed = v.velocity();
    ASSERT_GT(speed, 0);
    v.setTarget(0);
    EXPECT_DOUBLE_EQ(v.velocity(), speed);
    Anim::Ticker::instance().advance(3);
    EXPECT_DOUBLE_EQ(v.value(), 0.0);
}

TEST(Anim, DisabledJumpsToTargetWithoutTicking)
{
    Anim::setDisabled(true);
    int updates = 0;
    Anim::SpringValue v(NotchTheme::morph, 0, [&] { ++updates; });
    v.setTarget(1);
    Anim::LinearValue l(0.2, 0);
    l.setTarget(5);
    Anim::setDisabled(false);
    EXPECT_DOUBLE_EQ(v.value(), 1.0);
    EXPECT_DOUBLE_EQ(l.value(), 5.0);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(Anim::Ticker::instance().isRunning());
}

TEST(Anim, SlowFactorStretchesLiveTime)
{
    Anim::setSlowFactor(10);
    Anim::LinearValue l(0.05, 0);
    l.setTarget(1);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(spinUntil([&] { return !l.isMoving(); }));
    Anim::setSlowFactor(1);
    EXPECT_GE(t.elapsed(), 300); // 50 ms of motion, ten times slower
}

TEST(Anim, LinearValueMovesAtConstantSpeed)
{
    Anim::LinearValue l(0.2, 0);
    l.setTarget(2);
    Anim::Ticker::instance().advance(0.1);
    EXPECT_NEAR(l.value(), 1.0, 1e-9);
    Anim::Ticker::instance().advance(0.2);
    EXPECT_DOUBLE_EQ(l.value(), 2.0);
    EXPECT_FALSE(l.isMoving());
}

TEST(Anim, FrameCallbackRunsUntilItDeclines)
{
    int frames = 0;
    Anim::FrameCallback cb([&](double) { return ++frames < 3; });
    cb.start();
    Anim::Ticker::instance().advance(1);
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(cb.isRunning());
}

namespace {

QStringList *painterWarnings = nullptr;

void keepPainterWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (painterWarnings && message.contains(QStringLiteral("Painter")))
        *painterWarnings << message;
}

} // namespace

// A page fading in over the snappy spring overshoots full opacity. Under X, a fully opaque
// opacity effect draws the page straight onto the window, and a shadow inside it cannot begin its
// own painter: seven warnings a frame, the frame lost. On those frames the page is drawn without
// an effect; the shadow keeps its own, and no painter complains here either.
TEST(FaderTest, APageWithAShadowInsideFadesInWithoutPainterWarnings)
{
    QWidget panel;
    panel.resize(300, 200);
    auto *page = new QWidget(&panel);
    page->setGeometry(0, 0, 300, 200);
    auto *cover = new QWidget(page);
    cover->setGeometry(20, 20, 120, 120);
    cover->setAutoFillBackground(true);
    auto *shadow = new QGraphicsDropShadowEffect(cover);
    shadow->setBlurRadius(32);
    cover->setGraphicsEffect(shadow);
    page->hide();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    QStringList warnings;
    painterWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(keepPainterWarnings);
    Fader fade(page);
    fade.setShown(true);
    bool overshot = false;
    for (int i = 0; i < 200 && fade.isFading(); ++i) {
        Anim::Ticker::instance().advance(0.016);
        overshot = overshot || fade.opacity() >= 1.0;
        if (fade.isFading() && fade.opacity() >= 1.0) {
            EXPECT_EQ(page->graphicsEffect(), nullptr) << "frame " << i;
        }
        panel.repaint();
    }
    qInstallMessageHandler(previous);
    painterWarnings = nullptr;
    EXPECT_TRUE(overshot) << "the spring no longer reaches full opacity before it settles";
    EXPECT_FALSE(fade.isFading());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.size() << ": " << qPrintable(warnings.value(0));
    EXPECT_EQ(cover->graphicsEffect(), shadow);
}
