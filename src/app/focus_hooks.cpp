/*
 * Scripts focus blocks from outside the timer: two functions start a block on a PomodoroModel,
 * while seedDemoBlocks only writes to the settings store, under the key the model itself derives
 * from the local date.
 */
#include "app/focus_hooks.h"

#include "core/debug_log.h"
#include "focus/pomodoro_model.h"
#include "platform/clock/clock.h"
#include "platform/defaults/defaults_store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

namespace FocusHooks {
namespace {

// The shortest decimal form with at least one fractional digit: 5 seconds read "5.0".
QString shortestSeconds(double s)
{
    QString text = QString::number(s, 'g', QLocale::FloatingPointShortest);
    // The test for "e" leaves exponent forms alone: 1e+20 must not become "1e+20.0".
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

constexpr int kArmDelayMs = 1000;
constexpr double kDemoBlockSeconds = 25 * 60;
constexpr double kDemoRemainingSeconds = 1108;
constexpr qint64 kDemoBlocksAgo[] = {6300, 2400};

} // namespace

void armTestBlock(PomodoroModel &model, Clock &clock, double s)
{
    ClockTimer *timer = clock.createTimer(&model);
    timer->setSingleShot(true);
    // With the model as context object, the lambda is dropped once the model is destroyed, so its
    // captured reference is never used afterwards.
    QObject::connect(timer, &ClockTimer::timeout, &model, [&model, timer, s] {
        timer->deleteLater();
        model.runFocusBlock(s, s);
        DebugLog::write([&] { return QStringLiteral("pomodoro: test block armed for %1s").arg(shortestSeconds(s)); });
    });
    timer->start(kArmDelayMs);
}

void seedDemoBlocks(DefaultsStore &defaults, const QDateTime &now)
{
    QJsonArray log;
    for (qint64 ago : kDemoBlocksAgo)
        log.append(static_cast<double>(now.addSecs(-ago).toMSecsSinceEpoch()) / 1000.0);
    const QString key = PomodoroModel::sessionsKey(now.toLocalTime().date());
    defaults.setValue(key + QStringLiteral(".log"), log);
    // The count is taken from the log just written, so the two entries agree.
    defaults.setValue(key, static_cast<qint64>(log.size()));
}

void runDemoBlock(PomodoroModel &model)
{
    model.runFocusBlock(kDemoBlockSeconds, kDemoRemainingSeconds);
}

} // namespace FocusHooks
