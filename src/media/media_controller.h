#pragma once

#include "core/live_activity.h"
#include "media/artwork.h"
#include "media/now_playing.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

class ArtworkFetcher;
class Clock;
class ClockTimer;
class MediaPlayerBus;
struct PlayerSnapshot;

// The one owner of what is playing. Asks the players on the bus, each on its own (a player that
// hangs delays no other; its latest answer stands for kNotRespondingMs, then it gives way until it
// answers again), and shows one of them (a playing one
// wins, else the one that played last, else the first); a player that leaves the bus goes at once. Polls every 5 s or
// every 1 s while the music page shows (and not at all while no player exists), advances the shown position between
// polls, fetches covers with a throttled retry, and feeds the collapsed notch's media activity.
class MediaController final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kFastPollMs = 1000;
    static constexpr qint64 kSlowPollMs = 5000;
    static constexpr qint64 kTickMs = 500;
    static constexpr qint64 kAfterCommandMs = 150;
    static constexpr qint64 kPausedActivityMs = 60000;
    // A player that has not answered within this long counts as not responding until it does:
    // the next player takes the page (its answer, when it comes, is still taken).
    static constexpr qint64 kNotRespondingMs = 1000;

    // How players are found and started; the defaults look in the XDG folders and do nothing.
    struct Apps
    {
        std::function<std::optional<QString>(const QStringList &ids)> findDesktopEntry;
        std::function<std::optional<QString>()> defaultAudioApp;
        std::function<void(const QString &desktopFile)> launch;
    };

    MediaController(MediaPlayerBus &bus, ArtworkFetcher &artwork, LiveActivityCenter &center, Clock &clock,
        QObject *parent = nullptr);
    ~MediaController() override;

    void setApps(Apps apps);
    // How a player that sends no Identity is named: its desktop entry's Name (from the XDG folders
    // unless replaced here).
    void setDesktopEntryNames(std::function<std::optional<QString>(const QString &id)> lookUp)
    {
        m_desktopEntryName = std::move(lookUp);
        m_entryNames.clear();
    }
    [[nodiscard]] const std::optional<NowPlayingTrack> &track() const { return m_track; }
    [[nodiscard]] const QImage &artwork() const { return m_artwork.image; }
    // The track's player, else the one that played last, else empty.
    [[nodiscard]] QString preferredSource() const;
    [[nodiscard]] bool isActive() const { return m_active; }

    void start();
    void setActive(bool active);
    void refresh();
    void playPause();
    // "next track" or "previous track".
    void skip(const QString &command);
    void seek(double seconds);

    // Brings a running player's window forward when it can; starts the application behind a
    // player that is not running, when its desktop entry is installed.
    void open(const QString &source);
    // "Open Music": the last other player's application, else the desktop's audio application.
    [[nodiscard]] bool canOpenMusic() const;
    void openMusic();
    [[nodiscard]] bool spotifyInstalled() const;

    // For tests: the poll and tick intervals now running (0 when stopped).
    [[nodiscard]] qint64 pollInterval() const;
    [[nodiscard]] bool isTicking() const;
    [[nodiscard]] int artworkAttempts() const { return m_artworkAttempts; }

signals:
    void trackChanged();
    void artworkChanged();

private:
    [[nodiscard]] QStringList orderedPlayers() const;
    void fetchPlayer(const QString &busName);
    void forgetFetch(const QString &busName);
    void answered(const QString &busName, const std::optional<PlayerSnapshot> &snapshot);
    void publish();
    [[nodiscard]] QString nameFromEntry(const QString &entryId);
    void apply(const std::optional<NowPlayingTrack> &track);
    void schedulePoll();
    void updateTick();
    void tick();
    void updateLiveActivity(const std::optional<NowPlayingTrack> &track);
    void setMediaEntry(std::optional<Activity::Media> entry);
    void updateArtwork(const std::optional<NowPlayingTrack> &track);
    void setArtwork(Artwork artwork);
    void send(const QString &commandText, const std::function<void(const QString &source)> &call);
    [[nodiscard]] std::optional<QString> musicEntry() const;

    MediaPlayerBus &m_bus;
    ArtworkFetcher &m_fetcher;
    LiveActivityCenter &m_center;
    Clock &m_clock;
    Apps m_apps;
    std::function<std::optional<QString>(const QString &id)> m_desktopEntryName;

    bool m_started = false;
    bool m_active = false;
    ClockTimer *m_pollTimer;
    ClockTimer *m_tickTimer;
    ClockTimer *m_afterCommand;
    ClockTimer *m_pauseExpiry;
    // Per player: the fetch in flight (its token) and whether to ask once more after it.
    QHash<QString, quint64> m_inFlight;
    QSet<QString> m_askAgain;
    // Per player with a fetch in flight: when it counts as not responding.
    QHash<QString, ClockTimer *> m_deadlines;
    QSet<QString> m_notResponding;
    quint64 m_fetchToken = 0;

    std::optional<NowPlayingTrack> m_track;
    Artwork m_artwork;
    QString m_lastPlayingSource;
    QString m_lastOtherEntry; // desktop entry id of the last non-Spotify player seen
    QHash<QString, QString> m_entries; // bus name -> desktop entry id
    QHash<QString, bool> m_canRaise; // bus name -> CanRaise
    QHash<QString, std::optional<QString>> m_entryNames; // desktop entry id -> its Name, looked up once
    // Each player's latest answer.
    QHash<QString, std::optional<NowPlayingTrack>> m_lastAnswers;
    std::optional<QString> m_loadedArtworkKey;
    int m_artworkAttempts = 0;
    quint64 m_artworkGeneration = 0;
    bool m_artworkInFlight = false;
    std::optional<QString> m_pauseExpiryKey;
    std::optional<QString> m_pausedActivityExpiredForKey;
    std::optional<Activity::Media> m_mediaEntry;
};
