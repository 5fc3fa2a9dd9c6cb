// What a run in play costs: the game view in a window of the panel's size on the CPU raster,
// driven by the app's animation ticker with the autopilot playing. Reports frames per second,
// the work per frame (tick, layout and paint, measured around every event the frame delivers)
// and the process CPU. Run it on an X display (bench/game/game_bench.sh starts Xvfb).
// Usage: game_frames_bench [seconds] [width] [height]
#include "components/animation.h"
#include "core/app_settings.h"
#include "core/notch_state.h"
#include "game/ui/zindle_run_view.h"
#include "game/zindle_run.h"
#include "platform/autostart/fake_login_item.h"
#include "platform/clock/clock.h"
#include "platform/defaults/memory_defaults_store.h"
#include "platform/sound/recording_sound_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Times every top-level event delivery, so one frame's work is the sum between two frames.
class TimedApp final : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(receiver, event);
        m_busyNs += t.nsecsElapsed();
        --m_depth;
        return r;
    }
    qint64 takeBusyNs()
    {
        const qint64 b = m_busyNs;
        m_busyNs = 0;
        return b;
    }

private:
    int m_depth = 0;
    qint64 m_busyNs = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv)
{
    TimedApp app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 20;
    const int width = argc > 2 ? atoi(argv[2]) : 880;
    const int height = argc > 3 ? atoi(argv[3]) : 250;

    MemoryDefaultsStore store;
    FakeLoginItem login;
    AppSettings settings(store, login);
    RecordingSoundPlayer sound;
    MersenneRunRandom random(7);
    ZindleRun game({Clock::system(), settings, store, sound, random, true});
    NotchState state;

    QWidget window;
    QPalette pal;
    pal.setColor(QPalette::Window, Qt::black);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    window.resize(width, height);
    auto *view = new ZindleRunView(game, Clock::system(), &state, &window);
    view->setGeometry(window.rect());
    window.show();

    std::vector<double> frameMs;
    QElapsedTimer wall;
    int restarts = 0;
    bool measuring = false;
    QObject::connect(&game, &ZindleRun::phaseChanged, &app, [&] {
        if (game.phase().is(ZindleRun::Phase::over)) {
            ++restarts;
            QTimer::singleShot(0, &game, [&] { game.start(); });
        }
    });

    // The autopilot starts the run after 2 s; let it settle a little more.
    QEventLoop settle;
    QTimer::singleShot(ZindleRun::autopilotStartMs + 1000, &settle, &QEventLoop::quit);
    settle.exec();
    if (!game.isPlaying())
        game.start();

    measuring = true;
    app.takeBusyNs();
    const double cpu0 = cpuMs();
    wall.start();
    // Each tick closes the previous frame: its tick, layout and paint, and whatever else ran.
    QObject::connect(&game, &ZindleRun::sceneChanged, &app, [&] {
        if (measuring)
            frameMs.push_back(double(app.takeBusyNs()) / 1e6);
    });
    QEventLoop run;
    QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
    run.exec();
    const double cpu = cpuMs() - cpu0;
    const double elapsed = double(wall.elapsed()) / 1000.0;
    measuring = false;
    if (!frameMs.empty())
        frameMs.erase(frameMs.begin()); // the first one began before the measurement

    double sum = 0;
    for (const double f : frameMs)
        sum += f;
    std::printf("game in play, %dx%d, %s, %.0f s, autopilot (%d restarts):\n", width, height,
        qPrintable(QGuiApplication::platformName()), elapsed, restarts);
    std::printf("  frames: %zu (%.1f per second)\n", frameMs.size(), double(frameMs.size()) / elapsed);
    std::printf("  work per frame: mean %.3f ms, p50 %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms\n",
        frameMs.empty() ? 0.0 : sum / double(frameMs.size()), percentile(frameMs, 0.5), percentile(frameMs, 0.95),
        percentile(frameMs, 0.99), percentile(frameMs, 1.0));
    std::printf("  process CPU: %.1f ms per second (%.1f%% of a core)\n", cpu / elapsed, cpu / elapsed / 10.0);

    // With the view gone from the screen the frames stop.
    window.hide();
    QEventLoop idle;
    QTimer::singleShot(300, &idle, &QEventLoop::quit);
    idle.exec();
    std::printf("  after hiding: phase %s, ticker %s\n", game.isPlaying() ? "playing" : "paused",
        Anim::Ticker::instance().isRunning() ? "running" : "stopped");
    return 0;
}
