// Mileage on a real X server with a window manager, every kind of pointer motion that reaches
// it: relative moves (as a mouse makes them, and XTest's relative motion), positions sent through
// XTest (remote desktops, input sharing) one by one and in fast streams, the two mixed, and warps
// by a program, which count nothing. On the first X screen and, when the server has one, on a
// second. Each kind prints its figure.
#include "insights/cursor_mileage.h"
#include "platform/files/disk_store_file.h"
#include "platform/files/quit_saves.h"

#include "platform/clock/manual_clock.h"
#include "platform/pointer/fake_pointer.h"
#include "platform/pointer/x11_pointer.h"
#include "support/child_process.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// 600 mm over 2400 px at scale 1: 0.25 mm a pixel, on both screens.
constexpr double kMetresPerPixel = 0.00025;

// Runs a program while the event loop goes on, so the pointer reads motion as it comes.
void run(const QString &program, const QStringList &args)
{
    testenv::ChildProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted()) << program.toStdString();
    ASSERT_TRUE(testenv::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString();
}

int xScreens()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const int n = xcb_connection_has_error(c) ? 0 : xcb_setup_roots_length(xcb_get_setup(c));
    xcb_disconnect(c);
    return n;
}

// Lets the pointer's coalescing intervals pass, on a timer started after the motion was sent: the
// report of an interval due by then has come (timers are served in the order they fall due).
void settle(int intervals)
{
    ASSERT_TRUE(testenv::passTimerPeriods(X11PointerMotion::kCoalesceMs, intervals));
}

// The pointer's reports recorded as the app records them.
struct Rig
{
    std::unique_ptr<X11PointerMotion> pointer;
    FakeScreenSizes screens;
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    QuitSaves quit;
    std::unique_ptr<CursorMileage> mileage;
    int reports = 0;
    QPoint last {-1, -1};

    Rig()
    {
        screens.list = {{QStringLiteral("screen"), QRect(0, 0, 2400, 1350), 1, 600},
            {QStringLiteral("1.screen"), QRect(kXScreenStride, 0, 2400, 1350), 1, 600}};
        launch();
    }
    // A new run of the app: the pointer and the mileage made afresh, wherever the pointer is.
    void launch()
    {
        pointer = std::make_unique<X11PointerMotion>();
        mileage = std::make_unique<CursorMileage>(
            std::make_shared<DiskStoreFile>(
                testenv::freshDir(QStringLiteral("mileage")) + QStringLiteral("/m.json"), CursorMileage::kFile),
            quit, CursorMileage::Options {clock, screens});
        QObject::connect(pointer.get(), &PointerMotion::moved, mileage.get(), [this](QPoint p) {
            ++reports;
            last = p;
            mileage->record(p);
        });
        QObject::connect(pointer.get(), &PointerMotion::travelled, mileage.get(), [this](QPoint p, double path) {
            ++reports;
            last = p;
            mileage->recordTravel(p, path);
        });
    }
    [[nodiscard]] double pixels() const { return mileage->metersToday() / kMetresPerPixel; }
};

// A way through distinct points, so that its end is reached only at its end: along rows of
// `perRow` moves of `step` px, one row `gap` px below the last, turning at each row's end.
QList<QPoint> snake(QPoint start, int moves, int step, int perRow, int gap)
{
    QList<QPoint> points {start};
    QPoint at = start;
    int direction = 1;
    for (int i = 0; i < moves; ++i) {
        if (i > 0 && i % perRow == 0) {
            at.ry() += gap;
            direction = -direction;
        } else {
            at.rx() += direction * step;
        }
        points.append(at);
    }
    return points;
}

double lengthOf(const QList<QPoint> &points)
{
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        length += std::hypot(points.at(i).x() - points.at(i - 1).x(), points.at(i).y() - points.at(i - 1).y());
    return length;
}

enum class Sent { xdotoolRelative, xteRelative, xtePositions, xteMixed };

// The way's moves as one program's arguments, `pauseUs` apart.
std::pair<QString, QStringList> commands(const QList<QPoint> &points, Sent sent, int pauseUs)
{
    QStringList args;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPoint to = points.at(i);
        const QPoint by = to - points.at(i - 1);
        if (sent == Sent::xdotoolRelative) {
            if (i > 1 && pauseUs)
                args << QStringLiteral("sleep") << QString::number(pauseUs / 1e6);
            args << QStringLiteral("mousemove_relative") << QStringLiteral("--") << QString::number(by.x())
                 << QString::number(by.y());
            continue;
        }
        if (i > 1 && pauseUs)
            args << QStringLiteral("usleep %1").arg(pauseUs);
        const bool relative = sent == Sent::xteRelative || (sent == Sent::xteMixed && i % 2 == 0);
        args << (relative ? QStringLiteral("mousermove %1 %2").arg(by.x()).arg(by.y())
                          : QStringLiteral("mousemove %1 %2").arg(to.x()).arg(to.y()));
    }
    return {sent == Sent::xdotoolRelative ? QStringLiteral("xdotool") : QStringLiteral("xte"), args};
}

} // namespace

TEST(MileageX11, EveryKindOfMotionCountsItsWayOnEveryScreen)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    Rig rig;
    ASSERT_TRUE(rig.pointer->isSupported());
    struct Kind
    {
        const char *what;
        Sent sent;
        int moves;
        int step;
        int perRow;
        int pauseUs;
        // The first motion of a new run of the app: its first event never counts.
        bool cold = false;
    };
    const Kind kinds[] = {
        {"relative moves, 0.3 s apart (xdotool)", Sent::xdotoolRelative, 20, 500, 2, 300000},
        {"relative stream, 25 px every 8 ms (xte)", Sent::xteRelative, 200, 25, 40, 8000},
        {"positions, 0.3 s apart (xte)", Sent::xtePositions, 20, 500, 2, 300000},
        {"position stream, 25 px every 8 ms (xte)", Sent::xtePositions, 200, 25, 40, 8000},
        {"position stream, 10 px every 4 ms (xte)", Sent::xtePositions, 500, 10, 100, 4000},
        {"positions all at once (xte)", Sent::xtePositions, 60, 200, 5, 0},
        {"positions mixed with relative moves, every 8 ms (xte)", Sent::xteMixed, 200, 25, 40, 8000},
        {"cold run: positions mixed with relative moves, every 8 ms (xte)", Sent::xteMixed, 200, 25, 40, 8000, true},
        {"cold run: positions mixed with relative moves, 60 every 8 ms (xte)", Sent::xteMixed, 60, 25, 20, 8000, true},
        {"cold run: relative moves, 0.3 s apart (xdotool)", Sent::xdotoolRelative, 20, 500, 2, 300000, true},
    };
    const int screens = std::min(xScreens(), 2);
    for (int screen = 0; screen < screens; ++screen) {
        const QPoint shift(screen * kXScreenStride, 0);
        // Onto the screen by a warp, which counts nothing.
        run(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--screen"), QString::number(screen), QStringLiteral("150"),
                QStringLiteral("150")});
        for (const Kind &k : kinds) {
            if (screen > 0 && k.pauseUs != 8000)
                continue; // on the second screen the streams suffice
            SCOPED_TRACE(std::string(k.what) + " on screen " + std::to_string(screen));
            const QList<QPoint> way = snake(QPoint(200, 100), k.moves, k.step, k.perRow, 20);
            // The start, reached by a position, and its report awaited.
            run(QStringLiteral("xte"), {QStringLiteral("mousemove 200 100")});
            ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.last; }, way.first() + shift, 5000));
            if (k.cold)
                rig.launch();
            const double before = rig.pixels();
            const auto [program, args] = commands(way, k.sent, k.pauseUs);
            run(program, args);
            // The way's end is reached once, at its end: its report closes the count.
            ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.last; }, way.last() + shift, 5000));
            const double px = rig.pixels() - before;
            // A run's first event only tells where the pointer is.
            const double expected = lengthOf(way) - (k.cold ? lengthOf(way.first(2)) : 0);
            std::printf("figure: %s on screen %d: %.0f px of %.0f (%.1f %%)\n", k.what, screen, px, expected,
                100.0 * px / expected);
            EXPECT_NEAR(px, expected, expected * 0.02);
        }

        // Warps by a program: no movement of the user's. A last step of 10 px then counts alone.
        const double before = rig.pixels();
        for (const char *to : {"100 100", "1300 800", "200 700"})
            run(QStringLiteral("xdotool"),
                QStringList {QStringLiteral("mousemove"), QStringLiteral("--screen"), QString::number(screen)}
                    + QString::fromLatin1(to).split(u' '));
        run(QStringLiteral("xte"), {QStringLiteral("mousermove 10 0")});
        ASSERT_TRUE(testenv::eventuallyEq([&] { return rig.last; }, QPoint(210, 700) + shift, 5000));
        std::printf("figure: three warps, then a 10 px move, on screen %d: %.0f px\n", screen, rig.pixels() - before);
        EXPECT_NEAR(rig.pixels() - before, 10, 0.01);
    }
    if (screens < 2)
        std::printf("note: one X screen only: the second screen's rows did not run\n");
}

TEST(MileageX11, ABurstOfFastMovesCountsItsWholeWay)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    X11PointerMotion pointer;
    ASSERT_TRUE(pointer.isSupported());
    FakeScreenSizes screens;
    screens.list = {{QStringLiteral("screen"), QRect(0, 0, 2400, 1350), 1, 600}};
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    QuitSaves quit;
    CursorMileage mileage(
        std::make_shared<DiskStoreFile>(
            testenv::freshDir(QStringLiteral("mileage")) + QStringLiteral("/m.json"), CursorMileage::kFile),
        quit, {clock, screens});
    int reports = 0;
    QObject::connect(&pointer, &PointerMotion::moved, &mileage, [&](QPoint p) {
        ++reports;
        mileage.record(p);
    });
    QObject::connect(&pointer, &PointerMotion::travelled, &mileage, [&](QPoint p, double path) {
        ++reports;
        mileage.recordTravel(p, path);
    });
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("400")});
    // The run's first event, which only tells where the pointer went.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1"), QStringLiteral("0")});
    ASSERT_TRUE(testenv::waitUntil([&] { return reports > 0; }, 5000));
    settle(3);

    struct Burst
    {
        const char *what;
        int moves; // of 200 px, alternately right and left
        const char *pause; // between two moves (xdotool's sleep), nullptr for none
    };
    const Burst bursts[] = {
        {"50 moves in about a second", 50, "0.02"},
        {"50 moves at once", 50, nullptr},
        {"200 moves at once", 200, nullptr},
    };
    for (const Burst &b : bursts) {
        SCOPED_TRACE(b.what);
        QStringList args;
        for (int i = 0; i < b.moves; ++i) {
            if (i > 0 && b.pause)
                args << QStringLiteral("sleep") << QString::fromLatin1(b.pause);
            args << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                 << (i % 2 == 0 ? QStringLiteral("200") : QStringLiteral("-200")) << QStringLiteral("0");
        }
        const double before = mileage.metersToday();
        reports = 0;
        run(QStringLiteral("xdotool"), args);
        const double expected = b.moves * 200 * kMetresPerPixel;
        // The last interval's report comes a tenth of a second after the last move.
        ASSERT_TRUE(testenv::waitUntil([&] { return mileage.metersToday() - before >= expected * 0.98; }, 5000))
            << "recorded " << (mileage.metersToday() - before) / kMetresPerPixel << " px of " << b.moves * 200;
        settle(4);
        const double px = (mileage.metersToday() - before) / kMetresPerPixel;
        std::printf("%s: recorded %.0f px of %d in %d reports\n", b.what, px, b.moves * 200, reports);
        EXPECT_NEAR(px, b.moves * 200, b.moves * 200 * 0.02);
        // At rest: no report at all.
        const int settled = reports;
        settle(5);
        EXPECT_EQ(reports, settled);
    }
}

// Under a server with two screens: both are listed, the second in its place beside the first.
TEST(MileageX11, TheScreensOfEveryXScreenAreListedInTheirPlaces)
{
    if (xScreens() < 2)
        GTEST_SKIP() << "one X screen";
    X11ScreenSizes sizes;
    const QList<ScreenSize> list = sizes.screens();
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(list.first().pixels.topLeft(), QPoint(0, 0));
    const auto second = std::find_if(
        list.cbegin(), list.cend(), [](const ScreenSize &s) { return s.pixels.left() >= kXScreenStride; });
    ASSERT_NE(second, list.cend());
    EXPECT_EQ(second->pixels.topLeft(), QPoint(kXScreenStride, 0));
    EXPECT_GT(second->widthMm, 0);
    EXPECT_NE(second->id, list.first().id) << "kept apart in the per-screen cache";
}
