#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// What one media player reports at one moment, read from its MPRIS properties. Values are
// already checked and bounded: missing or wrong-typed fields read as empty or 0.
struct PlayerSnapshot
{
    QString busName; // "org.mpris.MediaPlayer2.<player>"
    QString identity; // the player's own name ("mpv"), may be empty
    QString desktopEntry; // its desktop entry id without ".desktop", may be empty
    QString status; // "Playing", "Paused", "Stopped" or whatever the player sent
    QString title;
    QStringList artists;
    QString album;
    QString trackId;
    QString artUrl;
    qint64 lengthUs = 0; // 0 when unknown
    qint64 positionUs = 0; // never negative
    bool canSeek = false;
    bool canRaise = false; // the player can bring its own window forward

    friend bool operator==(const PlayerSnapshot &, const PlayerSnapshot &) = default;
};

namespace PlayerSnapshotRead {

// Longest text kept from a player (title, artist, album); longer ones are cut.
inline constexpr int kMaxText = 1000;
// Longest art address kept; a data: address carries the image itself.
inline constexpr int kMaxArtUrl = 14 * 1024 * 1024;

// Fills the track fields from a Metadata dictionary whose values are plain Qt types (lists,
// object paths and numbers as QtDBus gives them).
void applyMetadata(PlayerSnapshot &snapshot, const QVariantMap &metadata);
// Fills status, position, capability and metadata from the Player interface's properties.
void applyPlayerProperties(PlayerSnapshot &snapshot, const QVariantMap &properties);
// Identity, desktop entry and CanRaise from the root interface's properties.
void applyRootProperties(PlayerSnapshot &snapshot, const QVariantMap &properties);

} // namespace PlayerSnapshotRead
