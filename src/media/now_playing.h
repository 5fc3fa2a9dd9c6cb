#pragma once

#include <QString>

#include <optional>

struct PlayerSnapshot;

// One snapshot of what a player plays. Two tracks are equal when every field is, so a track
// whose position moved is a different value.
struct NowPlayingTrack
{
    QString title;
    QString artist;
    QString album;
    bool isPlaying = false;
    double duration = 0; // seconds; 0 when unknown (a stream)
    double position = 0; // seconds at the moment of the query
    QString source; // the player's bus name
    QString identity; // the player's own name, may be empty
    QString artworkKey; // "<bus name>:<track id>:<title>" (players reuse track ids)
    QString artworkUrl; // from the same snapshot as the key
    QString trackId;
    bool canSeek = false;

    friend bool operator==(const NowPlayingTrack &, const NowPlayingTrack &) = default;
};

namespace NowPlaying {

// Nothing when the player is stopped or reports no title.
[[nodiscard]] std::optional<NowPlayingTrack> fromSnapshot(const PlayerSnapshot &snapshot);

[[nodiscard]] bool isSpotify(const QString &source);
// The name the page shows for a player: its identity (or its desktop entry's name), else
// "Spotify", else the bus name's last part less any ".instance…" suffix.
[[nodiscard]] QString playerName(const QString &source, const QString &identity);

} // namespace NowPlaying
