#pragma once

#include "platform/linux_backend.h"

#include "platform/activity/desktop_entries.h"
#include "platform/launcher/launcher_source.h"

#include <memory>

// Favourites from GNOME (`gsettings get org.gnome.shell favorite-apps`, which answers with an
// error rather than aborting when the schema is missing) or the KDE task manager's launchers;
// open windows from the X server's _NET_CLIENT_LIST; launches with `gio launch`. Nothing polls:
// the favourites are read again when their files change, the windows when the list changes.
class LinuxLauncherSource final : public LauncherSource
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList dataDirs; // where desktop entries live; empty: the XDG data folders
        QString configDir; // KDE's appletsrc and dconf's database; empty: $XDG_CONFIG_HOME
        QString gsettings = QStringLiteral("gsettings");
        QString gio = QStringLiteral("gio");
        QString ownDesktopId = QStringLiteral("velmora");
        // KDE's launchers before GNOME's favourites; default: when the desktop says it is KDE.
        std::optional<bool> kdeFirst;
        // gsettings gets this long to answer; one that hangs is stopped and said once.
        int queryTimeoutMs = 10000;
    };

    // clock times the readings of the desktop entries.
    explicit LinuxLauncherSource(Clock &clock, QObject *parent = nullptr);
    LinuxLauncherSource(Clock &clock, Options options, QObject *parent = nullptr);
    ~LinuxLauncherSource() override;

    void start() override;
    [[nodiscard]] QList<DesktopApp> favourites() override;
    [[nodiscard]] QList<DesktopApp> runningApps() override;
    void launch(const DesktopApp &app) override;

    // Reads GNOME's favourites again (the answer arrives later, with favouritesChanged() when it
    // differs). Called on start and whenever dconf's database changes.
    void readGnomeFavourites();
    // KDE launcher entries ("applications:foo.desktop", "file:///…", a path) of an appletsrc file.
    [[nodiscard]] static QStringList kdeLaunchers(const QString &appletsrcPath);
    // The ids of gsettings' answer "['a.desktop', 'b.desktop']" (or "@as []").
    [[nodiscard]] static QStringList parseStringArray(const QString &text);
    // A favourite (desktop id, file URL or path) as its installed entry, or nothing.
    [[nodiscard]] std::optional<DesktopApp> resolve(const QString &favourite) const;

private:
    void readEvents();
    void configChanged();

    struct Private;
    std::unique_ptr<Private> d;
};
