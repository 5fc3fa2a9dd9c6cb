#include "media/now_playing.h"
#include "platform/mpris/media_player_bus.h"
#include "platform/mpris/player_apps.h"
#include "platform/mpris/player_snapshot.h"
#include "support/test_env.h"

#include <QDir>
#include <QStandardPaths>

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

QVariantMap base()
{
    return {{QStringLiteral("xesam:title"), QStringLiteral("Song")},
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/t/1")))}};
}

struct MetadataCase
{
    const char *name;
    QString key;
    QVariant value;
    std::function<void(const PlayerSnapshot &)> check;
};

class MetadataTest : public ::testing::TestWithParam<MetadataCase>
{
};

TEST_P(MetadataTest, ReadsWhatPlayersSendAndIgnoresTheRest)
{
    QVariantMap m = base();
    m.insert(GetParam().key, GetParam().value);
    PlayerSnapshot s;
    PlayerSnapshotRead::applyMetadata(s, m);
    GetParam().check(s);
}

INSTANTIATE_TEST_SUITE_P(Types, MetadataTest,
    ::testing::Values(MetadataCase {"ArtistList", "xesam:artist", QStringList {"A", "B"},
                          [](const PlayerSnapshot &s) {
                              EXPECT_EQ(s.artists, (QStringList {"A", "B"}));
                          }},
        MetadataCase {"ArtistPlainString", "xesam:artist", QStringLiteral("Solo"),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.artists, QStringList {"Solo"}); }},
        MetadataCase {
            "ArtistNumber", "xesam:artist", 42, [](const PlayerSnapshot &s) { EXPECT_TRUE(s.artists.isEmpty()); }},
        MetadataCase {"LengthInt64", "mpris:length", qlonglong(273000000),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.lengthUs, 273000000); }},
        MetadataCase {"LengthUInt64Huge", "mpris:length", qulonglong(std::numeric_limits<qulonglong>::max()),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.lengthUs, std::numeric_limits<qint64>::max()); }},
        MetadataCase {
            "LengthNegative", "mpris:length", qlonglong(-5), [](const PlayerSnapshot &s) { EXPECT_EQ(s.lengthUs, 0); }},
        MetadataCase {
            "LengthNaN", "mpris:length", std::nan(""), [](const PlayerSnapshot &s) { EXPECT_EQ(s.lengthUs, 0); }},
        MetadataCase {"LengthText", "mpris:length", QStringLiteral("273"),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.lengthUs, 0); }},
        MetadataCase {"TrackIdString", "mpris:trackid", QStringLiteral("spotify:track:x"),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.trackId, "spotify:track:x"); }},
        MetadataCase {"TitleHuge", "xesam:title", QString(50000, QLatin1Char('x')),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.title.size(), PlayerSnapshotRead::kMaxText); }},
        MetadataCase {"TitleInVariant", "xesam:title", QVariant::fromValue(QDBusVariant(QStringLiteral("Wrapped"))),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.title, "Wrapped"); }},
        MetadataCase {
            "ArtUrlNumber", "mpris:artUrl", 7, [](const PlayerSnapshot &s) { EXPECT_TRUE(s.artUrl.isEmpty()); }},
        MetadataCase {"ArtUrlText", "mpris:artUrl", QStringLiteral("file:///c.png"),
            [](const PlayerSnapshot &s) { EXPECT_EQ(s.artUrl, "file:///c.png"); }}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(PlayerSnapshotTest, PropertiesGiveStatusPositionAndSeeking)
{
    PlayerSnapshot s;
    PlayerSnapshotRead::applyPlayerProperties(s,
        {{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")},
            {QStringLiteral("Position"), qlonglong(-148460)}, // seen at a track change
            {QStringLiteral("CanSeek"), QStringLiteral("yes")}, {QStringLiteral("Metadata"), base()}});
    EXPECT_EQ(s.status, "Paused");
    EXPECT_EQ(s.positionUs, 0);
    EXPECT_FALSE(s.canSeek) << "only a real boolean counts";
    PlayerSnapshotRead::applyRootProperties(s, {{QStringLiteral("CanRaise"), QStringLiteral("true")}});
    EXPECT_FALSE(s.canRaise);
    PlayerSnapshotRead::applyRootProperties(s, {{QStringLiteral("CanRaise"), true}});
    EXPECT_TRUE(s.canRaise);
    EXPECT_EQ(s.title, "Song");
    EXPECT_EQ(s.trackId, "/t/1");
}

struct TrackCase
{
    const char *name;
    QString status;
    QString title;
    bool hasTrack;
    bool playing;
};

class TrackTest : public ::testing::TestWithParam<TrackCase>
{
};

TEST_P(TrackTest, StoppedOrUntitledMeansNothingPlays)
{
    PlayerSnapshot s;
    s.busName = QStringLiteral("org.mpris.MediaPlayer2.mpv");
    s.status = GetParam().status;
    s.title = GetParam().title;
    s.trackId = QStringLiteral("/0");
    s.artists = {QStringLiteral("A"), QStringLiteral("B")};
    s.lengthUs = 1500000;
    const auto t = NowPlaying::fromSnapshot(s);
    ASSERT_EQ(t.has_value(), GetParam().hasTrack);
    if (!t)
        return;
    EXPECT_EQ(t->isPlaying, GetParam().playing);
    EXPECT_EQ(t->artist, "A, B");
    EXPECT_DOUBLE_EQ(t->duration, 1.5);
    EXPECT_EQ(t->artworkKey, "org.mpris.MediaPlayer2.mpv:/0:" + GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(States, TrackTest,
    ::testing::Values(TrackCase {"Playing", "Playing", "Song", true, true},
        TrackCase {"Paused", "Paused", "Song", true, false},
        TrackCase {"OddStatusIsPaused", "Buffering", "Song", true, false},
        TrackCase {"Stopped", "Stopped", "Song", false, false}, TrackCase {"NoTitle", "Playing", "", false, false},
        TrackCase {"BlankTitle", "Playing", "  ", false, false}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(PlayerNameTest, IdentityElseSpotifyElseTheBusNamesPlayerPart)
{
    const std::vector<std::tuple<QString, QString, QString>> cases = {
        {QStringLiteral("org.mpris.MediaPlayer2.mpv"), QStringLiteral(" mpv "), QStringLiteral("mpv")},
        {QStringLiteral("org.mpris.MediaPlayer2.spotify"), QString(), QStringLiteral("Spotify")},
        {QStringLiteral("org.mpris.MediaPlayer2.mpv"), QString(), QStringLiteral("mpv")},
        {QStringLiteral("org.mpris.MediaPlayer2.vlc.instance4711"), QStringLiteral("  "), QStringLiteral("vlc")},
        {QStringLiteral("org.mpris.MediaPlayer2.firefox.instance_1_7"), QString(), QStringLiteral("firefox")},
        {QStringLiteral("org.mpris.MediaPlayer2.org.example.Tunes"), QString(), QStringLiteral("Tunes")},
    };
    for (const auto &[source, identity, expected] : cases)
        EXPECT_EQ(NowPlaying::playerName(source, identity), expected) << source.toStdString();
}

TEST(PlayerNameTest, DesktopEntryNameComesFromTheMainGroup)
{
    const QString apps = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications/";
    testenv::writeFile(apps + "tunes.desktop",
        "[Desktop Entry]\nType=Application\nName[de]=Musik\nName = Tunes Player \nExec=tunes\n"
        "[Desktop Action new]\nName=New Window\n");
    testenv::writeFile(apps + "actiononly.desktop", "[Desktop Action x]\nName=Not The App\n[Desktop Entry]\nExec=a\n");
    QDir().mkpath(apps + "folder.desktop");
    EXPECT_EQ(PlayerApps::desktopEntryName(QStringLiteral("tunes")), "Tunes Player");
    EXPECT_EQ(PlayerApps::desktopEntryName(QStringLiteral("tunes.desktop")), "Tunes Player");
    EXPECT_EQ(PlayerApps::desktopEntryName(QStringLiteral("actiononly")), std::nullopt);
    EXPECT_EQ(PlayerApps::desktopEntryName(QStringLiteral("folder")), std::nullopt);
    EXPECT_EQ(PlayerApps::desktopEntryName(QStringLiteral("missing")), std::nullopt);
}

} // namespace
