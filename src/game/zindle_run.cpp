/*
 * Simulates the runner game, with the view's ticks as its source of time. A tick moves the runner,
 * speed, score, ground and cactuses, may add a cactus or let the autopilot jump, then sends its
 * signals and checks for a hit last. Phase changes go through setPhase(), whose serial number lets
 * a delayed step-aside tell whether its pause is still the current one. Game over stores a better
 * score and plays a sound if the settings allow it.
 */
#include "game/zindle_run.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"
#include "platform/sound/sound_player.h"

#include <QRectF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kMaxStep = 0.05; // a stall is simulated as one short step, never a leap
constexpr double kLegSwitch = 0.09;
constexpr double kAcceleration = 14;
constexpr double kGroundPeriod = 40;
// One point of score for each 12 of distance, so about 35 a second at the starting speed of 420.
constexpr double kScorePerPoint = 1.0 / 12.0;
constexpr double kAutopilotLead = 0.16;
} // namespace

MersenneRunRandom::MersenneRunRandom()
    : m_engine(std::random_device {}())
{ }

MersenneRunRandom::MersenneRunRandom(std::uint64_t seed)
    : m_engine(seed)
{ }

double MersenneRunRandom::unit()
{
    // The upper bound is included: draw over [0, next after 1) and fold the rare excess onto 1.
    std::uniform_real_distribution<double> d(0.0, std::nextafter(1.0, 2.0));
    return std::min(d(m_engine), 1.0);
}

// The stored best is clamped before it is narrowed, so a negative value reads as 0 and a huge one
// as the largest int.
ZindleRun::ZindleRun(Services services, QObject *parent)
    : QObject(parent)
    , m_s(services)
    , m_best(int(std::clamp<qint64>(services.defaults.intValue(bestKey, 0), 0, std::numeric_limits<int>::max())))
    , m_autopilot(services.autopilot)
{
    if (m_autopilot) {
        ClockTimer *timer = m_s.clock.createTimer(this);
        timer->setSingleShot(true);
        connect(timer, &ClockTimer::timeout, this, [this, timer] {
            start();
            timer->deleteLater();
        });
        timer->start(autopilotStartMs);
    }
}

ZindleRun::~ZindleRun() = default;

void ZindleRun::setPhase(Phase phase)
{
    // Counted even when the phase stays equal, so that a restart during play still outdates a
    // waiting step-aside.
    ++m_phaseSerial;
    if (phase == m_phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

void ZindleRun::start()
{
    m_cactuses.clear();
    const bool scoreMoved = m_score != 0;
    m_score = 0;
    m_distance = 0;
    m_speed = startSpeed;
    m_zindleY = 0;
    m_velocity = 0;
    m_untilNext = 0.9;
    m_lastTick.reset();
    if (scoreMoved)
        emit scoreChanged();
    emit sceneChanged();
    // Comes last so that listeners to the phase change find the new run fully set up.
    setPhase({Phase::playing, {}});
}

void ZindleRun::jump()
{
    if (m_zindleY <= 0.5)
        m_velocity = jumpSpeed;
}

void ZindleRun::pause(const QString &reason)
{
    if (isPlaying())
        setPhase(Phase::pausedFor(reason));
}

void ZindleRun::resume()
{
    if (!m_phase.is(Phase::paused))
        return;
    m_lastTick.reset();
    setPhase({Phase::playing, {}});
}

void ZindleRun::tick(double nowSeconds, double width)
{
    m_width = width;
    if (!isPlaying()) {
        m_lastTick.reset();
        return;
    }
    const double last = m_lastTick.value_or(nowSeconds);
    const double dt = std::min(nowSeconds - last, kMaxStep);
    m_lastTick = nowSeconds;
    // Covers the first tick after a start or resume, where dt is 0, and a clock that stands still
    // or goes back.
    if (!(dt > 0))
        return;

    // The speed changes before the position. A jump peaks at about 830 * 830 / (2 * 3100) = 111
    // and lasts about 0.54 s.
    m_velocity -= gravity * dt;
    m_zindleY = std::max(m_zindleY + m_velocity * dt, 0.0);
    if (m_zindleY == 0 && m_velocity < 0)
        m_velocity = 0;

    m_legTimer += dt;
    if (m_legTimer > kLegSwitch) {
        m_legTimer = 0;
        m_legPhase = !m_legPhase;
    }

    m_speed = std::min(m_speed + kAcceleration * dt, maxSpeed);
    m_distance += m_speed * dt;
    const int score = int(m_distance * kScorePerPoint);
    const bool scoreMoved = score != m_score;
    m_score = score;
    m_groundOffset = std::fmod(m_groundOffset + m_speed * dt, kGroundPeriod);

    for (Cactus &c : m_cactuses)
        c.x -= m_speed * dt;
    // The arms reach 10 past the trunk, so at -20 nothing of the cactus is still in view.
    m_cactuses.removeIf([](const Cactus &c) { return c.x + c.width < -20; });

    m_untilNext -= dt;
    if (m_untilNext <= 0)
        spawnCactus();

    if (m_autopilot && m_zindleY == 0)
        runAutopilot();

    if (scoreMoved)
        emit scoreChanged();
    emit sceneChanged();
    checkCollision();
}

void ZindleRun::spawnCactus()
{
    RunRandom &r = m_s.random;
    Cactus c;
    if (r.coin()) {
        c.width = 20;
        c.height = r.uniform(46, 58);
        c.arms = true;
    } else {
        c.width = r.uniform(16, 22);
        c.height = r.uniform(28, 38);
        c.arms = r.coin();
    }
    c.x = m_width + 20;
    c.id = QUuid::createUuid();
    m_cactuses.append(c);
    // Gaps shorten with speed: at 420 the next cactus comes after 1.05 to 1.95 s, at 980 after
    // 0.65 to 1.55 s.
    const double base = std::max(1.05 - (m_speed - startSpeed) / 1400, 0.55);
    m_untilNext = r.uniform(base, base + 0.9);
}

void ZindleRun::runAutopilot()
{
    const auto next
        = std::find_if(m_cactuses.cbegin(), m_cactuses.cend(), [](const Cactus &c) { return c.x + c.width > 70; });
    // The lead grows with speed: at 420 the jump comes once the cactus is within 67.2 of x = 70,
    // at 980 within 156.8.
    if (next != m_cactuses.cend() && next->x - 70 < m_speed * kAutopilotLead)
        jump();
}

// Both boxes use y as height above the ground. The cactus box is 3 narrower on each side and 4
// lower than drawn, so one 58 high is cleared from a zindleY of 50.
void ZindleRun::checkCollision()
{
    const QRectF runner(runnerX, m_zindleY + 4, 26, 34);
    for (const Cactus &c : std::as_const(m_cactuses)) {
        if (runner.intersects(QRectF(c.x + 3, 0, c.width - 6, c.height - 4))) {
            gameOver();
            return;
        }
    }
}

void ZindleRun::gameOver()
{
    setPhase({Phase::over, {}});
    if (m_best < m_score) {
        m_best = m_score;
        m_s.defaults.setValue(bestKey, m_best);
        emit bestChanged();
    }
    if (m_s.settings.playSounds())
        m_s.sound.play(Sound::gameOver);
}

void ZindleRun::claudeCalled(const QString &reason)
{
    if (!isPlaying())
        return;
    setPhase(Phase::pausedFor(reason));
    DebugLog::write([&] { return QStringLiteral("zindle run: paused for Claude (%1)").arg(reason); });
    // Read after setPhase(), which has just raised it; an earlier value would never match.
    const quint64 serial = m_phaseSerial;
    ClockTimer *timer = m_s.clock.createTimer(this);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, this, [this, timer, serial] {
        timer->deleteLater();
        // A resume, a new run or another pause since then means the user has taken over.
        if (serial != m_phaseSerial)
            return;
        DebugLog::write(QStringLiteral("zindle run: stepping aside"));
        emit stepAside();
    });
    timer->start(stepAsideDelayMs);
}
