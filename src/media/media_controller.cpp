#include "media/media_controller.h"

#include "core/debug_log.h"
#include "media/artwork_loader.h"
#include "platform/clock/clock.h"
#include "platform/mpris/media_player_bus.h"
#include "platform/mpris/player_apps.h"

#include <cmath>
#include <memory>

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

MediaController::MediaController(
    MediaPlayerBus &bus, ArtworkFetcher &artwork, LiveActivityCenter &center, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_fetcher(artwork)
    , m_center(center)
    , m_clock(clock)
    , m_pollTimer(clock.createTimer(this))
    , m_tickTimer(clock.createTimer(this))
    , m_afterCommand(clock.createTimer(this))
    , m_pauseExpiry(clock.createTimer(this))
{
    m_apps.findDesktopEntry = &PlayerApps::findDesktopEntry;
    m_apps.defaultAudioApp = &PlayerApps::defaultAudioApp;
    m_desktopEntryName = &PlayerApps::desktopEntryName;
    m_pollTimer->setSingleShot(false);
    m_tickTimer->setSingleShot(false);
    connect(m_pollTimer, &ClockTimer::timeout, this, &MediaController::refresh);
    connect(m_tickTimer, &ClockTimer::timeout, this, &MediaController::tick);
    connect(m_afterCommand, &ClockTimer::timeout, this, &MediaController::refresh);
    connect(m_pauseExpiry, &ClockTimer::timeout, this, [this] {
        m_pausedActivityExpiredForKey = m_pauseExpiryKey;
        m_pauseExpiryKey.reset();
        setMediaEntry(std::nullopt);
    });
}

MediaController::~MediaController() = default;

void MediaController::setApps(Apps apps)
{
    if (apps.findDesktopEntry)
        m_apps.findDesktopEntry = std::move(apps.findDesktopEntry);
    if (apps.defaultAudioApp)
        m_apps.defaultAudioApp = std::move(apps.defaultAudioApp);
    if (apps.launch)
        m_apps.launch = std::move(apps.launch);
}

QString MediaController::preferredSource() const
{
    return m_track ? m_track->source : m_lastPlayingSource;
}

void MediaController::start()
{
    if (m_started)
        return;
    m_started = true;
    connect(&m_bus, &MediaPlayerBus::playerAppeared, this, [this] {
        // A new player: ask it at once and make sure the poll runs again.
        schedulePoll();
        refresh();
    });
    connect(&m_bus, &MediaPlayerBus::playerVanished, this, [this](const QString &busName) {
        // Gone from the bus is gone from the page now, not at the next answer of another player.
        m_lastAnswers.remove(busName);
        forgetFetch(busName);
        if (ClockTimer *deadline = m_deadlines.take(busName))
            deadline->deleteLater();
        m_notResponding.remove(busName);
        m_askAgain.remove(busName);
        m_canRaise.remove(busName);
        DebugLog::write([&] { return QStringLiteral("media: player gone ") + busName; });
        schedulePoll();
        publish();
    });
    connect(&m_bus, &MediaPlayerBus::playerChanged, this, [this](const QString &busName) {
        if (m_started && m_bus.players().contains(busName))
            fetchPlayer(busName);
    });
    m_bus.start();
    schedulePoll();
    refresh();
}

void MediaController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    schedulePoll();
    updateTick();
    if (active)
        refresh();
}

qint64 MediaController::pollInterval() const
{
    return m_pollTimer->isActive() ? m_pollTimer->interval() : 0;
}

bool MediaController::isTicking() const
{
    return m_tickTimer->isActive();
}

void MediaController::schedulePoll()
{
    // No player, no poll: a player's appearance restarts it.
    if (!m_started || m_bus.players().isEmpty()) {
        m_pollTimer->stop();
        return;
    }
    const qint64 interval = m_active ? kFastPollMs : kSlowPollMs;
    if (m_pollTimer->isActive() && m_pollTimer->interval() == interval)
        return;
    m_pollTimer->start(interval);
}

void MediaController::updateTick()
{
    if (m_active && m_track && m_track->isPlaying) {
        if (!m_tickTimer->isActive())
            m_tickTimer->start(kTickMs);
    } else {
        m_tickTimer->stop();
    }
}

void MediaController::tick()
{
    if (!m_track || !m_track->isPlaying)
        return;
    const double next = m_track->position + double(kTickMs) / 1000.0;
    m_track->position = next < m_track->duration ? next : m_track->duration;
    emit trackChanged();
}

QStringList MediaController::orderedPlayers() const
{
    QStringList ordered;
    bool spotify = false;
    for (const QString &name : m_bus.players()) {
        if (NowPlaying::isSpotify(name))
            spotify = true;
        else
            ordered << name;
    }
    if (spotify)
        ordered << MediaPlayerBus::kSpotify;
    return ordered;
}

void MediaController::refresh()
{
    if (!m_started)
        return;
    const QStringList players = orderedPlayers();
    schedulePoll();
    if (players.isEmpty()) {
        m_lastAnswers.clear();
        apply(std::nullopt);
        return;
    }
    for (const QString &name : players)
        fetchPlayer(name);
}

void MediaController::fetchPlayer(const QString &busName)
{
    if (m_inFlight.contains(busName)) {
        // The answer on its way may predate what asked now: ask once more after it.
        m_askAgain.insert(busName);
        return;
    }
    const quint64 token = ++m_fetchToken;
    m_inFlight.insert(busName, token);
    // A stopped or stuck player keeps the call open until the bus gives up, far longer than a
    // page can wait: past the deadline it stops holding the page, and a playing player waiting
    // behind it shows.
    ClockTimer *&deadline = m_deadlines[busName];
    if (!deadline) {
        deadline = m_clock.createTimer(this);
        connect(deadline, &ClockTimer::timeout, this, [this, busName] {
            if (!m_inFlight.contains(busName) || m_notResponding.contains(busName))
                return;
            m_notResponding.insert(busName);
            DebugLog::write([&] { return QStringLiteral("media: %1 is not answering").arg(busName); });
            publish();
        });
    }
    deadline->start(kNotRespondingMs);
    m_bus.fetch(busName, this, [this, busName, token](std::optional<PlayerSnapshot> snapshot) {
        if (m_inFlight.value(busName) != token)
            return; // the player left (and maybe came back) meanwhile
        forgetFetch(busName);
        m_notResponding.remove(busName);
        answered(busName, snapshot);
        if (m_askAgain.remove(busName))
            fetchPlayer(busName);
    });
}

void MediaController::forgetFetch(const QString &busName)
{
    m_inFlight.remove(busName);
    if (ClockTimer *deadline = m_deadlines.value(busName))
        deadline->stop();
}

QString MediaController::nameFromEntry(const QString &entryId)
{
    if (entryId.isEmpty() || !m_desktopEntryName)
        return {};
    auto it = m_entryNames.constFind(entryId);
    if (it == m_entryNames.cend())
        it = m_entryNames.insert(entryId, m_desktopEntryName(entryId));
    return it->value_or(QString());
}

void MediaController::answered(const QString &busName, const std::optional<PlayerSnapshot> &snapshot)
{
    if (!m_bus.players().contains(busName))
        return;
    std::optional<NowPlayingTrack> track = snapshot ? NowPlaying::fromSnapshot(*snapshot) : std::nullopt;
    if (snapshot) {
        m_canRaise.insert(busName, snapshot->canRaise);
        if (!snapshot->desktopEntry.isEmpty()) {
            m_entries.insert(busName, snapshot->desktopEntry);
            if (!NowPlaying::isSpotify(busName))
                m_lastOtherEntry = snapshot->desktopEntry;
        }
        if (track && track->identity.trimmed().isEmpty())
            track->identity = nameFromEntry(snapshot->desktopEntry);
    }
    m_lastAnswers.insert(busName, track);
    publish();
}

void MediaController::publish()
{
    if (!m_started)
        return;
    QList<std::optional<NowPlayingTrack>> tracks;
    for (const QString &name : orderedPlayers())
        if (!m_notResponding.contains(name))
            tracks << m_lastAnswers.value(name);
    std::optional<NowPlayingTrack> choice;
    for (const auto &t : tracks) {
        if (t && t->isPlaying) {
            choice = t;
            break;
        }
    }
    if (!choice && !m_lastPlayingSource.isEmpty()) {
        for (const auto &t : tracks) {
            if (t && t->source == m_lastPlayingSource) {
                choice = t;
                break;
            }
        }
    }
    if (!choice) {
        for (const auto &t : tracks) {
            if (t) {
                choice = t;
                break;
            }
        }
    }
    apply(choice);
}

void MediaController::apply(const std::optional<NowPlayingTrack> &next)
{
    if (next && next->isPlaying)
        m_lastPlayingSource = next->source;
    const auto key
        = [](const std::optional<NowPlayingTrack> &t) { return t ? std::optional(t->artworkKey) : std::nullopt; };
    const auto playing
        = [](const std::optional<NowPlayingTrack> &t) { return t ? std::optional(t->isPlaying) : std::nullopt; };
    if (key(next) != key(m_track) || playing(next) != playing(m_track)) {
        DebugLog::write([&] {
            if (!next)
                return QStringLiteral("media: apply nil");
            return QStringLiteral("media: apply %1 '%2' playing=%3 key=%4")
                .arg(next->source, next->title, flag(next->isPlaying), next->artworkKey);
        });
    }
    const bool changed = next != m_track;
    if (changed)
        m_track = next;
    // The cover goes first, so a new track's activity never carries the previous thumb.
    updateArtwork(next);
    updateLiveActivity(next);
    updateTick();
    if (changed)
        emit trackChanged();
}

void MediaController::updateLiveActivity(const std::optional<NowPlayingTrack> &t)
{
    if (!t || t->isPlaying) {
        m_pauseExpiry->stop();
        m_pauseExpiryKey.reset();
        m_pausedActivityExpiredForKey.reset();
        setMediaEntry(t ? std::optional(Activity::Media {t->title, t->artist, true, {}}) : std::nullopt);
        return;
    }
    if (m_pausedActivityExpiredForKey == t->artworkKey)
        return; // this paused track had its minute and stays away
    const Activity::Media paused {t->title, t->artist, false, {}};
    if (!m_pauseExpiry->isActive()) {
        setMediaEntry(paused);
        m_pauseExpiryKey = t->artworkKey;
        m_pauseExpiry->start(kPausedActivityMs);
    } else {
        setMediaEntry(paused);
    }
}

void MediaController::setMediaEntry(std::optional<Activity::Media> entry)
{
    if (entry)
        entry->artworkThumb = m_artwork.thumb;
    if (entry == m_mediaEntry)
        return;
    m_mediaEntry = entry;
    m_center.setEntry(
        LiveActivityCenter::Source::media, entry ? std::optional<LiveActivity>(*entry) : std::optional<LiveActivity>());
    m_center.recompute();
}

void MediaController::setArtwork(Artwork artwork)
{
    m_artwork = std::move(artwork);
    emit artworkChanged();
    if (m_mediaEntry)
        setMediaEntry(m_mediaEntry);
}

void MediaController::updateArtwork(const std::optional<NowPlayingTrack> &t)
{
    const std::optional<QString> key = t ? std::optional(t->artworkKey) : std::nullopt;
    if (key != m_loadedArtworkKey) {
        m_loadedArtworkKey = key;
        m_artworkAttempts = 0;
        ++m_artworkGeneration; // a fetch still running for the old key is ignored when it ends
        m_artworkInFlight = false;
        if (!m_artwork.image.isNull() || !m_artwork.thumb.isEmpty())
            setArtwork({});
    }
    if (!t || !m_artwork.image.isNull() || m_artworkInFlight)
        return;
    // Tries 1 to 4 fetch, then only every tenth: 11, 21, …
    const int n = m_artworkAttempts;
    m_artworkAttempts = n + 1;
    if (n >= 4 && n % 10 != 0)
        return;
    DebugLog::write(
        [&] { return QStringLiteral("media: artwork fetch attempt %1 for %2").arg(n + 1).arg(t->artworkKey); });
    m_artworkInFlight = true;
    const quint64 generation = m_artworkGeneration;
    const QString trackKey = t->artworkKey;
    m_fetcher.fetch(trackKey, t->artworkUrl, this, [this, generation, trackKey](std::optional<Artwork> artwork) {
        if (generation != m_artworkGeneration)
            return;
        m_artworkInFlight = false;
        if (artwork && m_loadedArtworkKey == trackKey)
            setArtwork(std::move(*artwork));
    });
}

void MediaController::send(const QString &commandText, const std::function<void(const QString &source)> &call)
{
    QString source = m_track ? m_track->source : m_lastPlayingSource;
    const QStringList players = orderedPlayers();
    if (source.isEmpty() && !players.isEmpty())
        source = players.first();
    if (source.isEmpty() || !players.contains(source))
        return;
    DebugLog::write([&] { return QStringLiteral("media: command '%1' -> %2").arg(commandText, source); });
    call(source);
}

void MediaController::playPause()
{
    send(QStringLiteral("playpause"), [this](const QString &source) {
        m_bus.send(source, PlayerCommand::playPause, this, [this] { m_afterCommand->start(kAfterCommandMs); });
    });
}

void MediaController::skip(const QString &command)
{
    const bool next = command == QLatin1String("next track");
    if (!next && command != QLatin1String("previous track"))
        return;
    send(command, [this, next](const QString &source) {
        m_bus.send(source, next ? PlayerCommand::next : PlayerCommand::previous, this,
            [this] { m_afterCommand->start(kAfterCommandMs); });
    });
}

void MediaController::seek(double seconds)
{
    if (!m_track)
        return;
    // NaN goes to the start; the clamp keeps every target inside the track.
    const double wanted = std::isnan(seconds) ? 0.0 : seconds;
    const double target = std::max(0.0, std::min(wanted, m_track->duration));
    m_track->position = target;
    emit trackChanged();
    if (!m_track->canSeek)
        return;
    const QString number = QString::number(target, 'f', 1); // never the locale's decimal comma
    const QString trackId = m_track->trackId;
    const qint64 us = qRound64(number.toDouble() * 1e6);
    send(QStringLiteral("set player position to ") + number, [this, trackId, us](const QString &source) {
        m_bus.setPosition(source, trackId, us, this, [this] { m_afterCommand->start(kAfterCommandMs); });
    });
}

void MediaController::open(const QString &source)
{
    if (!source.isEmpty() && m_bus.players().contains(source)) {
        // Running: starting its application again would open a second, empty window.
        if (m_canRaise.value(source)) {
            DebugLog::write([&] { return QStringLiteral("media: raise ") + source; });
            m_bus.raise(source, this, [] {});
        } else {
            DebugLog::write([&] { return QStringLiteral("media: %1 runs and cannot raise itself").arg(source); });
        }
        return;
    }
    std::optional<QString> file;
    if (NowPlaying::isSpotify(source))
        file = m_apps.findDesktopEntry(PlayerApps::spotifyIds());
    else if (const QString id = m_entries.value(source); !id.isEmpty())
        file = m_apps.findDesktopEntry({id});
    else if (source.isEmpty())
        file = musicEntry();
    if (file && m_apps.launch)
        m_apps.launch(*file);
}

std::optional<QString> MediaController::musicEntry() const
{
    if (!m_lastOtherEntry.isEmpty()) {
        if (auto file = m_apps.findDesktopEntry({m_lastOtherEntry}))
            return file;
    }
    return m_apps.defaultAudioApp();
}

bool MediaController::canOpenMusic() const
{
    return musicEntry().has_value();
}

void MediaController::openMusic()
{
    if (auto file = musicEntry(); file && m_apps.launch)
        m_apps.launch(*file);
}

bool MediaController::spotifyInstalled() const
{
    return m_apps.findDesktopEntry(PlayerApps::spotifyIds()).has_value();
}
