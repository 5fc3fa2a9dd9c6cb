#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <random>

class AppSettings;
class Clock;
class DefaultsStore;
class SoundPlayer;

// Where the game's random numbers come from, so tests can seed or script them.
class RunRandom
{
public:
    virtual ~RunRandom() = default;
    // A real number in [0, 1], both ends included.
    [[nodiscard]] virtual double unit() = 0;

    // Uniform in [a, b], both ends included.
    [[nodiscard]] double uniform(double a, double b) { return a + (b - a) * unit(); }
    // A fair choice.
    [[nodiscard]] bool coin() { return unit() < 0.5; }
};

// A 64-bit Mersenne twister, seeded from the system's entropy unless a seed is given.
class MersenneRunRandom final : public RunRandom
{
public:
    MersenneRunRandom();
    explicit MersenneRunRandom(std::uint64_t seed);
    [[nodiscard]] double unit() override;

private:
    std::mt19937_64 m_engine;
};

// The small endless runner of the game tool. The runner stands at a fixed x; cactuses scroll in
// from the right ever faster; a jump clears them; hitting one ends the run. x is measured from the
// left edge of the field, heights upward from the ground line. The view ticks it once a frame.
class ZindleRun final : public QObject
{
    Q_OBJECT
public:
    struct Phase
    {
        enum Kind { paused, ready, playing, over };
        Kind kind = ready;
        QString reason; // why a run is paused; empty in every other phase

        [[nodiscard]] static Phase pausedFor(const QString &why) { return {paused, why}; }
        [[nodiscard]] bool is(Kind k) const { return kind == k; }
        bool operator==(const Phase &) const = default;
    };

    struct Cactus
    {
        QUuid id;
        double x = 0; // left edge of the trunk
        double width = 0;
        double height = 0;
        bool arms = false; // drawn only; arms never collide
    };

    struct Services
    {
        Clock &clock;
        AppSettings &settings; // playSounds
        DefaultsStore &defaults; // "zindleRun.best"
        SoundPlayer &sound;
        RunRandom &random;
        bool autopilot = false; // plays by itself: starts 2 s after creation and jumps in time
    };

    static constexpr double gravity = 3100;
    static constexpr double jumpSpeed = 830;
    static constexpr double startSpeed = 420;
    static constexpr double maxSpeed = 980;
    static constexpr double runnerX = 78; // left edge of the runner's hit box
    static constexpr qint64 stepAsideDelayMs = 1200;
    static constexpr qint64 autopilotStartMs = 2000;
    inline static const QString bestKey = QStringLiteral("zindleRun.best");

    explicit ZindleRun(Services services, QObject *parent = nullptr);
    ~ZindleRun() override;

    [[nodiscard]] const Phase &phase() const { return m_phase; }
    [[nodiscard]] bool isPlaying() const { return m_phase.kind == Phase::playing; }
    [[nodiscard]] double zindleY() const { return m_zindleY; }
    [[nodiscard]] const QList<Cactus> &cactuses() const { return m_cactuses; }
    [[nodiscard]] int score() const { return m_score; }
    [[nodiscard]] int best() const { return m_best; }
    [[nodiscard]] double groundOffset() const { return m_groundOffset; }
    [[nodiscard]] bool legPhase() const { return m_legPhase; }
    [[nodiscard]] double velocity() const { return m_velocity; }
    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] double distance() const { return m_distance; }
    [[nodiscard]] double untilNext() const { return m_untilNext; }
    [[nodiscard]] double width() const { return m_width; }
    [[nodiscard]] bool autopilot() const { return m_autopilot; }

    // A fresh run from any phase.
    void start();
    // Only near the ground (feet at most half a point up); the phase is not looked at.
    void jump();
    // Only while playing.
    void pause(const QString &reason);
    // Only while paused; the next tick records the time and moves nothing.
    void resume();
    // One step at `nowSeconds` (a monotonic clock) for a field `width` points wide.
    void tick(double nowSeconds, double width);

    // The reaction to the coding agent needing the user: a run in play pauses with the reason, and
    // 1.2 s later asks the panel to step aside if it is still paused for that alert.
    void claudeCalled(const QString &reason);

signals:
    void phaseChanged();
    void scoreChanged();
    void bestChanged();
    // The scene moved (runner, cactuses, ground); the view repaints.
    void sceneChanged();
    // A run paused for the coding agent has been left alone: the shell may close the game.
    void stepAside();

private:
    void setPhase(Phase phase);
    void spawnCactus();
    void runAutopilot();
    void checkCollision();
    void gameOver();

    Services m_s;
    Phase m_phase;
    // Changes on every phase change: a step-aside is sent only for the pause it was scheduled for.
    quint64 m_phaseSerial = 0;
    double m_zindleY = 0;
    QList<Cactus> m_cactuses;
    int m_score = 0;
    int m_best = 0;
    double m_groundOffset = 0;
    bool m_legPhase = false;
    double m_velocity = 0;
    double m_speed = startSpeed;
    double m_distance = 0;
    double m_untilNext = 0.8;
    std::optional<double> m_lastTick;
    double m_legTimer = 0;
    double m_width = 900;
    const bool m_autopilot;
};
