/*
 * Supplies a constant list of applications and answers a launch with a debug log line. The list is
 * rebuilt from a static table on each call, so callers own what they get and may change it freely.
 */
#include "tools/demo_launcher_source.h"

#include "core/debug_log.h"

QList<DesktopApp> DemoLauncherSource::apps()
{
    struct Sample
    {
        const char *key;
        const char *name;
        const char *icon;
    };
    // clang-format off
    static const Sample samples[] = {
        {"files", "Files", "system-file-manager"},
        {"browser", "Web Browser", "web-browser"},
        {"terminal", "Terminal", "utilities-terminal"},
        {"editor", "Text Editor", "accessories-text-editor"},
        {"calendar", "Calendar", "x-office-calendar"},
        {"music", "Music", "multimedia-player"},
        {"settings", "Settings", "preferences-system"},
    };
    // clang-format on
    QList<DesktopApp> apps;
    // The key becomes a desktop-file style identifier, so "files" turns into "demo/files.desktop",
    // while the icon stays a theme name.
    for (const Sample &s : samples)
        apps << DesktopApp {QStringLiteral("demo/") + QLatin1String(s.key) + QStringLiteral(".desktop"),
            QString::fromUtf8(s.name), QString::fromLatin1(s.icon)};
    return apps;
}

void DemoLauncherSource::launch(const DesktopApp &app)
{
    DebugLog::write(QStringLiteral("demo: would start ") + app.name);
}
