#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// Actions the shell offers but other areas carry out. The app's root owns them, hands them by
// reference to the menu, the views and the start-up hooks, and fills them in once every area is
// set up; an action still empty does nothing.
struct ShellActions
{
    std::function<void()> toggleFocusTimer; // "Start / pause focus timer"
    std::function<void()> showWrapped; // "Your Wrapped…"
    std::function<void()> emailSupport; // "Email Support…"
    std::function<void()> checkForUpdates; // "Check for Updates…"
    std::function<void()> showSettings; // "Settings…" and the header's gear
    // PERCHKIT_OPEN_SETTINGS: the settings window on the page of that name.
    std::function<void(const QString &page)> showSettingsPage;
    // The header's update pill, shown on the dashboard; it hides itself while nothing is offered.
    std::function<QWidget *(QWidget *parent)> makeUpdatePill;
    std::function<void(const QList<QUrl> &)> addToShelf; // files dropped on the notch
    // Permission states for the start-up log line (0 undecided, 2 denied, 3 granted).
    std::function<int()> calendarPermission;
    std::function<int()> remindersPermission;
    std::function<int()> cameraPermission;

    // Runs an action when one is set.
    static void run(const std::function<void()> &action)
    {
        if (action)
            action();
    }
};
