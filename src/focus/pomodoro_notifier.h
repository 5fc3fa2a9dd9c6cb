#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppSettings;
class UserNotifier;

// The app's user-notification front: posts "Work session done" and "Break over" with their
// actions and routes the user's answers back to the focus timer, the panel or the recap window.
class PomodoroNotifier final : public QObject
{
    Q_OBJECT
public:
    static inline const QString kWorkDoneId = QStringLiteral("pomodoro.work-done");
    static inline const QString kBreakDoneId = QStringLiteral("pomodoro.break-done");
    static inline const QString kStartBreak = QStringLiteral("pomodoro.start-break");
    static inline const QString kKeepWorking = QStringLiteral("pomodoro.keep-working");
    static inline const QString kStartFocus = QStringLiteral("pomodoro.start-focus");

    PomodoroNotifier(UserNotifier &notifier, AppSettings &settings, QObject *parent = nullptr);

    // Recap notifications carry a "wrapped" period; the recap window registers how to show it.
    void setWrappedHandler(std::function<void(std::optional<QString> period)> handler)
    {
        m_wrappedHandler = std::move(handler);
    }

    // Starts listening for responses; once, at launch.
    void registerCategories();
    // The first time in a run (and never in demo mode): learns whether a server is there.
    void requestAuthorizationIfNeeded();
    void workFinished(int completedToday, const QString &breakTitle, int breakMinutes);
    void breakFinished(int focusMinutes);
    // Withdraws both timer notifications (the choice they offered is gone).
    void withdrawChoice();

    [[nodiscard]] std::optional<bool> authorized() const { return m_authorized; }
    // One short line for the panel while the last notification could not be shown (a silent
    // or failing server); empty once one is shown or the choice it offered is gone.
    [[nodiscard]] QString failureLine() const { return m_failureLine; }
    static inline const QString kNotShownLine = QStringLiteral("Couldn't show the notification");
    [[nodiscard]] UserNotifier &userNotifier() const { return m_notifier; }

    [[nodiscard]] static QString workFinishedBody(int completedToday, const QString &breakTitle, int breakMinutes);
    [[nodiscard]] static QString breakFinishedBody(int focusMinutes);

signals:
    void failureLineChanged();
    // The user's answers to a finished phase's notification.
    void keepWorkingChosen();
    void nextPhaseChosen();
    void choiceDismissed();
    // The notification itself was clicked: the shell shows the timer.
    void revealRequested();

private:
    void post(const QString &title, const QString &body, const QString &id);
    void setFailureLine(const QString &line);
    void route(const QString &identifier, const QString &action, const QVariantMap &userInfo);

    UserNotifier &m_notifier;
    AppSettings &m_settings;
    std::function<void(std::optional<QString>)> m_wrappedHandler;
    std::optional<bool> m_authorized;
    bool m_asked = false;
    bool m_registered = false;
    QString m_failureLine;
};
