#pragma once

#include <QList>
#include <QObject>
#include <QString>

// An application the launcher can show, as its desktop entry describes it.
struct DesktopApp
{
    QString path; // the desktop file
    QString name; // its Name, in the user's language where the file has one
    QString iconName; // theme icon name or icon file; may be empty

    bool operator==(const DesktopApp &) const = default;
};

// Where the launcher's applications come from: the desktop's favourites, else the applications
// with windows open; and how one is started.
class LauncherSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~LauncherSource() override;

    // Begins following the favourites and the open windows (once).
    virtual void start() = 0;
    // The desktop's favourites in their order, each as its desktop entry; a favourite without an
    // installed entry (no file, a hidden entry, a missing TryExec program) is left out.
    [[nodiscard]] virtual QList<DesktopApp> favourites() = 0;
    // The entries of the normal, taskbar-listed windows in the window manager's order; our own
    // windows and windows without an entry are left out.
    [[nodiscard]] virtual QList<DesktopApp> runningApps() = 0;
    // Starts the application; a failure arrives later through launchFailed().
    virtual void launch(const DesktopApp &app) = 0;
    // Why a desktop entry cannot be launched, in a few words for the user ("needs a terminal"),
    // as far as its file tells; empty when it does not.
    [[nodiscard]] static QString launchFailureCause(const QString &desktopFile);

signals:
    void favouritesChanged();
    // The window list changed; this can come many times a second while windows open and close.
    void runningChanged();
    // error is for the log; cause, possibly empty, is launchFailureCause() of the file.
    void launchFailed(const QString &path, const QString &error, const QString &cause);
};
