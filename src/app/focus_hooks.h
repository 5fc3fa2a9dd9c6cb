#pragma once

#include <QString>

class Clock;
class DefaultsStore;
class PomodoroModel;
class QDateTime;

// What the launch options ask of the focus timer: a scripted block, or the demo's.
namespace FocusHooks {

// PERCHKIT_POMODORO_TEST=<seconds>: a work block of that many seconds, one second from now.
void armTestBlock(PomodoroModel &model, Clock &clock, double seconds);

// The demo's two finished blocks of today, put where the model reads the day's blocks: the
// demo's settings, which are never written. Before the model is made.
void seedDemoBlocks(DefaultsStore &defaults, const QDateTime &now);

// The demo's running work block with 18:28 left.
void runDemoBlock(PomodoroModel &model);

} // namespace FocusHooks
