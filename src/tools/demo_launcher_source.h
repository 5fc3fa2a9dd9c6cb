#pragma once

#include "platform/launcher/launcher_source.h"

// A demo's row of applications: seven everyday ones with the desktop's standard icon names (two
// pages in the cell). The desktop is never asked and nothing is started.
class DemoLauncherSource final : public LauncherSource
{
    Q_OBJECT
public:
    using LauncherSource::LauncherSource;

    [[nodiscard]] static QList<DesktopApp> apps();

    void start() override { }
    [[nodiscard]] QList<DesktopApp> favourites() override { return apps(); }
    [[nodiscard]] QList<DesktopApp> runningApps() override { return {}; }
    // Writes what it would start to the debug log.
    void launch(const DesktopApp &app) override;
};
