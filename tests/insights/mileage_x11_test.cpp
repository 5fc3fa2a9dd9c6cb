// Mileage on a real X server: fast relative pointer moves (as a mouse makes them) count their
// whole way, every back-and-forth of it, and nothing is reported while the pointer rests.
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

} // namespace

TEST(MileageX11, ABurstOfFastMovesCountsItsWholeWay)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY"));
    X11PointerMotion pointer;
    ASSERT_TRUE(pointer.isSupported());
    FakeScreenSizes screens;
    screens.list = {{QStringLiteral("screen"), QRect(0, 0, 2400, 1350), 1, 600}};
    ManualClock clock {QDateTime(QDate(2026, 3, 2), QTime(10, 0))};
    CursorMileage mileage(
        clock, screens, testenv::freshDir(QStringLiteral("mileage")) + QStringLiteral("/m.json"), false);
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
    QTest::qWait(300);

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
        QTest::qWait(400);
        const double px = (mileage.metersToday() - before) / kMetresPerPixel;
        std::printf("%s: recorded %.0f px of %d in %d reports\n", b.what, px, b.moves * 200, reports);
        EXPECT_NEAR(px, b.moves * 200, b.moves * 200 * 0.02);
        // At rest: no report at all.
        const int settled = reports;
        QTest::qWait(500);
        EXPECT_EQ(reports, settled);
    }
}
