#pragma once

#include "platform/launcher/launcher_source.h"

#include <QStringList>

// Lists a test sets by hand; launches are recorded and fail for the paths in failing.
class FakeLauncherSource final : public LauncherSource
{
    Q_OBJECT
public:
    using LauncherSource::LauncherSource;

    QList<DesktopApp> favouriteApps;
    QList<DesktopApp> running;
    QStringList launched;
    QStringList failing;
    QString failureCause = QStringLiteral("nope isn't installed");
    int runningReads = 0;
    bool started = false;

    void start() override { started = true; }
    [[nodiscard]] QList<DesktopApp> favourites() override { return favouriteApps; }
    [[nodiscard]] QList<DesktopApp> runningApps() override
    {
        ++runningReads;
        return running;
    }
    void launch(const DesktopApp &app) override
    {
        launched << app.path;
        if (failing.contains(app.path))
            emit launchFailed(app.path, QStringLiteral("exited with status 1"), failureCause);
    }

    void setRunning(QList<DesktopApp> apps)
    {
        running = std::move(apps);
        emit runningChanged();
    }
    void setFavourites(QList<DesktopApp> apps)
    {
        favouriteApps = std::move(apps);
        emit favouritesChanged();
    }
};
