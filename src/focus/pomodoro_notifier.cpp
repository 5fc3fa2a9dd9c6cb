/*
 * Builds the timer's two phase-end notifications, posts them through UserNotifier and turns the
 * user's answers into signals. A post has to pass the settings switch and the availability answer;
 * its outcome comes back by signal and sets or clears the failure line. Answers are heard once
 * registerCategories() has run, and an answer carrying a "wrapped" text goes to the registered
 * handler instead of the timer's signals.
 */
#include "focus/pomodoro_notifier.h"

#include "core/app_settings.h"
#include "core/debug_log.h"
#include "platform/notifier/user_notifier.h"

#include <QPointer>

PomodoroNotifier::PomodoroNotifier(UserNotifier &notifier, AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
    , m_settings(settings)
{
    // The identifier is ignored: a failure of any post through this UserNotifier sets the line,
    // and any accepted one clears it.
    connect(&m_notifier, &UserNotifier::postFailed, this, [this](const QString &, const QString &message) {
        DebugLog::write([&] { return QStringLiteral("notifications: post failed ") + message; });
        setFailureLine(kNotShownLine);
    });
    connect(&m_notifier, &UserNotifier::accepted, this, [this] { setFailureLine({}); });
}

void PomodoroNotifier::setFailureLine(const QString &line)
{
    // A run of failures sets the same line again and again but emits one change.
    if (line == m_failureLine)
        return;
    m_failureLine = line;
    emit failureLineChanged();
}

void PomodoroNotifier::registerCategories()
{
    // A second connection would route each answer twice, so the flag is set and tested in one
    // step.
    if (std::exchange(m_registered, true))
        return;
    connect(&m_notifier, &UserNotifier::responded, this, &PomodoroNotifier::route);
}

void PomodoroNotifier::requestAuthorizationIfNeeded()
{
    if (m_asked)
        return;
    // Set before asking, so a second call while the answer is still pending does not ask again.
    m_asked = true;
    // The answer may arrive after this object is gone; the guarded pointer then reads null and the
    // answer is dropped.
    QPointer<PomodoroNotifier> self(this);
    m_notifier.checkAvailability([self](bool available, const QString &error) {
        if (!self)
            return;
        self->m_authorized = available;
        if (!available)
            DebugLog::write([&] { return QStringLiteral("notifications: authorization failed ") + error; });
    });
}

QString PomodoroNotifier::workFinishedBody(int completedToday, const QString &breakTitle, int breakMinutes)
{
    // With 1, "Short break" and 5 this reads "1 session done today. Take a 5 minute short break,
    // or keep working."; a count of 0 or 2 takes the plural.
    return QString::number(completedToday) + QStringLiteral(" session")
        + (completedToday == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" done today.")
        + QStringLiteral(" Take a ") + QString::number(breakMinutes) + QStringLiteral(" minute ") + breakTitle.toLower()
        + QStringLiteral(", or keep working.");
}

QString PomodoroNotifier::breakFinishedBody(int focusMinutes)
{
    return QStringLiteral("Ready for another ") + QString::number(focusMinutes) + QStringLiteral(" minutes?");
}

void PomodoroNotifier::workFinished(int completedToday, const QString &breakTitle, int breakMinutes)
{
    post(QStringLiteral("Work session done"), workFinishedBody(completedToday, breakTitle, breakMinutes), kWorkDoneId);
}

void PomodoroNotifier::breakFinished(int focusMinutes)
{
    post(QStringLiteral("Break over"), breakFinishedBody(focusMinutes), kBreakDoneId);
}

void PomodoroNotifier::post(const QString &title, const QString &body, const QString &id)
{
    // The comparison holds only for a known "no". While m_authorized is unset, not asked or not
    // yet answered, the post still goes out.
    if (!m_settings.sessionNotifications() || m_authorized == false)
        return;
    UserNotificationRequest request;
    request.identifier = id;
    request.title = title;
    request.body = body;
    if (id == kWorkDoneId)
        request.actions
            = {{kStartBreak, QStringLiteral("Start break")}, {kKeepWorking, QStringLiteral("Keep working")}};
    else
        request.actions = {{kStartFocus, QStringLiteral("Start next session")}};
    // The same identifier replaces the earlier notification of its kind.
    m_notifier.post(request);
}

void PomodoroNotifier::withdrawChoice()
{
    m_notifier.remove({kWorkDoneId, kBreakDoneId});
    setFailureLine({});
}

void PomodoroNotifier::route(const QString &identifier, const QString &action, const QVariantMap &userInfo)
{
    Q_UNUSED(identifier);
    // Tested before the action, so a click on a recap never reveals the timer or answers its
    // choice. A "wrapped" value that is not a string falls through to the actions.
    const auto wrapped = userInfo.constFind(QStringLiteral("wrapped"));
    if (wrapped != userInfo.constEnd() && wrapped->typeId() == QMetaType::QString) {
        if (m_wrappedHandler)
            m_wrappedHandler(wrapped->toString());
        return;
    }
    if (action == UserNotifier::kDefaultAction) {
        emit revealRequested();
        return;
    }
    // Both start buttons end in the same signal, which does not say which was pressed. An action
    // not known here counts as a dismissal.
    if (action == kKeepWorking)
        emit keepWorkingChosen();
    else if (action == kStartBreak || action == kStartFocus)
        emit nextPhaseChosen();
    else
        emit choiceDismissed();
}
