#pragma once

#include <QString>

// Names of the notifications subsystems post on the AppBus.
namespace NotificationNames {
inline const QString notchGeometrySettingsChanged = QStringLiteral("Velmora.geometrySettingsChanged");
inline const QString appearanceChanged = QStringLiteral("Velmora.appearanceChanged");
inline const QString timerFinished = QStringLiteral("Velmora.timerFinished");
// The same notification as timerFinished under the Pomodoro's name.
inline const QString pomodoroPhaseEnded = timerFinished;
inline const QString pomodoroRevealRequested = QStringLiteral("Velmora.pomodoroRevealRequested");
inline const QString meetingHeadsUp = QStringLiteral("Velmora.meetingHeadsUp");
inline const QString claudeNeedsUser = QStringLiteral("Velmora.claudeNeedsUser");
inline const QString zindleRunStepAside = QStringLiteral("Velmora.zindleRunStepAside");
// Asks the screenshot watcher to re-read its setting (posted after every assignment).
inline const QString screenshotWatcherApply = QStringLiteral("Velmora.screenshotWatcherApply");
} // namespace NotificationNames
