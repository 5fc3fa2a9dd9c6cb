// Mileage on a real X server: fast relative pointer moves (as a mouse makes them) count their
// whole way, every back-and-forth of it, and nothing is reported while the pointer rests. Moves
// sent as positions through XTest (as remote desktops make them) count the same way; a warp by a
// program counts nothing.
#include "insights/cursor_mileage.h"

#include "platform/clock/manual_clock.h"
#include "platform/pointer/fake_pointer.h"
#include "platform/pointer/x11_pointer.h"
#include "support/test_env.h"
#include "support/wait_until.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// 600 mm over 2400 px at scale 1: 0.25 mm a pixel.
constexpr double kMetresPerPixel = 0.00025;

// Runs xdotool while the event loop goes on, so the pointer reads motion as it comes.
void xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(testenv::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(p.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
}

void run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted()) << program.toStdString();
    ASSERT_TRUE(testenv::waitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(p.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString();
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
    X11PointerMotion pointer;
    FakeScreenSizes screens;
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    std::unique_ptr<CursorMileage> mileage;
    int reports = 0;

    Rig()
    {
        screens.list = {{QStringLiteral("screen"), QRect(0, 0, 2400, 1350), 1, 600}};
        mileage = std::make_unique<CursorMileage>(
            clock, screens, testenv::freshDir(QStringLiteral("mileage")) + QStringLiteral("/m.json"));
        QObject::connect(&pointer, &PointerMotion::moved, mileage.get(), [this](QPoint p) {
            ++reports;
            mileage->record(p);
        });
        QObject::connect(&pointer, &PointerMotion::travelled, mileage.get(), [this](QPoint p, double path) {
            ++reports;
            mileage->recordTravel(p, path);
        });
    }
    [[nodiscard]] double pixels() const { return mileage->metersToday() / kMetresPerPixel; }
};

} // namespace

// The same back-and-forth path, 20 moves of 500 px 0.3 s apart, made by relative moves and by
// XTest positions, and a fast one of positions: each records its length within 2 %.
TEST(MileageX11, MovesSentAsPositionsCountTheirPathAsRelativeMovesDo)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    Rig rig;
    ASSERT_TRUE(rig.pointer.isSupported());
    const QString xte = QStringLiteral("xte");
    struct Way
    {
        const char *what;
        int moves;
        int length;
        int pauseMs;
        bool positions;
    };
    const Way ways[] = {
        {"relative moves", 20, 500, 300, false},
        {"XTest positions", 20, 500, 300, true},
        {"XTest positions at once", 60, 200, 0, true},
    };
    double relative = 0;
    for (const Way &w : ways) {
        SCOPED_TRACE(w.what);
        // The start, reached by positions too, then left to settle.
        run(xte, {QStringLiteral("mousemove 700 400")});
        settle(4);
        QStringList args;
        for (int i = 0; i < w.moves; ++i) {
            const int x = i % 2 == 0 ? 700 + w.length : 700;
            if (w.positions) {
                if (i > 0 && w.pauseMs)
                    args << QStringLiteral("usleep %1").arg(w.pauseMs * 1000);
                args << QStringLiteral("mousemove %1 400").arg(x);
            } else {
                if (i > 0)
                    args << QStringLiteral("sleep") << QString::number(w.pauseMs / 1000.0);
                args << QStringLiteral("mousemove_relative") << QStringLiteral("--")
                     << QString::number(i % 2 == 0 ? w.length : -w.length) << QStringLiteral("0");
            }
        }
        const double before = rig.pixels();
        run(w.positions ? xte : QStringLiteral("xdotool"), args);
        settle(4);
        const double px = rig.pixels() - before;
        std::printf("%s: recorded %.0f px of %d\n", w.what, px, w.moves * w.length);
        EXPECT_NEAR(px, w.moves * w.length, w.moves * w.length * 0.02);
        if (!w.positions) {
            relative = px;
        } else if (w.pauseMs) {
            EXPECT_NEAR(px, relative, relative * 0.02);
        }
    }

    // Warps by a program: no movement of the user's.
    const double before = rig.pixels();
    for (const char *to : {"100 100", "1300 800", "200 700"}) {
        run(QStringLiteral("xdotool"), QStringList {QStringLiteral("mousemove")} + QString::fromLatin1(to).split(u' '));
        settle(3);
    }
    std::printf("warps: recorded %.0f px\n", rig.pixels() - before);
    EXPECT_EQ(rig.pixels(), before);
}

TEST(MileageX11, ABurstOfFastMovesCountsItsWholeWay)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    X11PointerMotion pointer;
    ASSERT_TRUE(pointer.isSupported());
    FakeScreenSizes screens;
    screens.list = {{QStringLiteral("screen"), QRect(0, 0, 2400, 1350), 1, 600}};
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    CursorMileage mileage(clock, screens, testenv::freshDir(QStringLiteral("mileage")) + QStringLiteral("/m.json"));
    int reports = 0;
    QObject::connect(&pointer, &PointerMotion::moved, &mileage, [&](QPoint p) {
        ++reports;
        mileage.record(p);
    });
    QObject::connect(&pointer, &PointerMotion::travelled, &mileage, [&](QPoint p, double path) {
        ++reports;
        mileage.recordTravel(p, path);
    });
    xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("400")});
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
        xdotool(args);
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
