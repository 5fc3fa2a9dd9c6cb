#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Finding the applications behind media players: desktop entries in the XDG data folders and
// the desktop's default application for audio files (mimeapps.list).
namespace PlayerApps {

// The ids Spotify's desktop entry has as a Debian package, a Flatpak or a snap.
[[nodiscard]] QStringList spotifyIds();

// Path of the first of ids ("mpv", "org.example.Player.desktop") found under applications/ in
// the XDG data folders.
[[nodiscard]] std::optional<QString> findDesktopEntry(const QStringList &ids);

// The Name of an installed desktop entry ("mpv" finds mpv.desktop), when it has one.
[[nodiscard]] std::optional<QString> desktopEntryName(const QString &id);

// Path of the desktop entry the desktop opens audio files with, when one is set and installed.
[[nodiscard]] std::optional<QString> defaultAudioApp();

} // namespace PlayerApps
