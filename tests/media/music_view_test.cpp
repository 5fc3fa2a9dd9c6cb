/*
 * Checks time formatting and the music page, from a snapshot on the fake bus to the texts, widgets
 * and pixels shown, and back from clicks to player commands. Page tests call open(), which adds
 * the player, starts the controller and shows the page; later changes go through the bus and need
 * settle() before they can be seen. The screenshot test instead builds its own controller and page
 * on the demo player and borrows the rig's remaining parts.
 */
#include "media_fixture.h"

#include "components/animation.h"
#include "components/buttons.h"
#include "components/prompts.h"
#include "components/text_line.h"
#include "core/notch_state.h"
#include "media/demo_media_players.h"
#include "media/time_format.h"
#include "media/ui/demo_artwork.h"
#include "media/ui/music_view.h"
#include "media/ui/music_widgets.h"

#include <QDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace mediatest;

namespace {

// The text is UTF-8 and compared exactly, with no leading zero on the first part.
struct FormatCase
{
    double seconds;
    const char *text;
};

class FormatTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(FormatTest, Formats)
{
    EXPECT_EQ(MediaTime::format(GetParam().seconds), QString::fromUtf8(GetParam().text));
}

// Fractions are cut, not rounded, so 59.9 stays "0:59". Hours appear from 3600 on, and 3725 = 3600
// + 2 * 60 + 5 gives "1:02:05". NaN and negative values fall back to "0:00", while infinity and
// huge values stop at "999:59:59".
INSTANTIATE_TEST_SUITE_P(Times, FormatTest,
    ::testing::Values(FormatCase {0, "0:00"}, FormatCase {59.9, "0:59"}, FormatCase {61, "1:01"},
        FormatCase {3599, "59:59"}, FormatCase {3600, "1:00:00"}, FormatCase {3725, "1:02:05"},
        FormatCase {36000, "10:00:00"}, FormatCase {std::nan(""), "0:00"}, FormatCase {-5, "0:00"},
        FormatCase {-std::numeric_limits<double>::infinity(), "0:00"},
        FormatCase {std::numeric_limits<double>::infinity(), "999:59:59"}, FormatCase {1e300, "999:59:59"}));

class MusicViewTest : public ::testing::Test
{
protected:
    void SetUp() override { Anim::setDisabled(true); }
    void TearDown() override { Anim::setDisabled(false); }

    // The snapshot is a copy, so the defaults filled in here do not reach the caller's own.
    // Passing nullopt opens the page without a player.
    void open(std::optional<PlayerSnapshot> s)
    {
        if (s) {
            // The test is for null, not for empty: an untouched field becomes "mpv", but one set
            // to "" on purpose stays empty.
            if (s->desktopEntry.isNull())
                s->desktopEntry = QStringLiteral("mpv");
            if (s->identity.isNull())
                s->identity = QStringLiteral("mpv");
            s->canRaise = true;
            rig.bus.addPlayer(busName, s);
        }
        rig.controller.start();
        // Settling before the page is built means the controller already knows the track; the
        // second call below delivers what showing the page set off.
        rig.settle();
        view = std::make_unique<MusicView>(state, rig.controller, [this](const QUrl &u) { opened << u; });
        view->resize(900, 230);
        view->show();
        rig.settle();
    }

    ScrubBar &bar() { return *view->progressBar(); }
    // Pixels drawn in a child's rectangle of the page as painted on black.
    int inkIn(const QWidget *child)
    {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The child may sit several layouts deep, so its corner is translated into page
        // coordinates to match the image.
        const QRect r(child->mapTo(view.get(), QPoint(0, 0)), child->size());
        int ink = 0;
        // QRect's right() and bottom() name the last pixel inside, hence <=. Pixels with a grey
        // value of 60 or less count as background.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += qGray(image.pixel(x, y)) > 60 ? 1 : 0;
        return ink;
    }
    // A share of 0.25 lands a quarter along the bar's current width, so this is meaningful only
    // after open() has laid out the page.
    QPoint barPoint(double share) { return QPoint(int(std::lround(share * bar().width())), 8); }

    // The page refers to the rig and the state, so it is declared after them and destroyed first.
    ControllerRig rig;
    NotchState state;
    std::unique_ptr<MusicView> view;
    QList<QUrl> opened;
    // A test that wants another player name must set this before open().
    QString busName = kMpv;
};

TEST_F(MusicViewTest, ClickAtAQuarterSeeksToAQuarter)
{
    open(snapshot(QStringLiteral("One"), QStringLiteral("Playing"), 200, 10));
    QTest::mouseClick(&bar(), Qt::LeftButton, {}, barPoint(0.25));
    const QString id = rig.controller.track()->trackId;
    // A quarter of 200 s is 50 s, sent as 50000000 microseconds together with the track's id.
    EXPECT_EQ(rig.bus.commands(), QStringList {QStringLiteral("SetPosition %1 %2 50000000").arg(kMpv, id)});
    // There is no settle() after the click, so the sought time has to show before the player
    // confirms it.
    EXPECT_EQ(view->elapsedLine()->text(), "0:50") << "the bar does not jump back";
}

TEST_F(MusicViewTest, DragsClampAtBothEndsAndPollsWaitWhileScrubbing)
{
    open(snapshot(QStringLiteral("One"), QStringLiteral("Playing"), 200, 10));
    QTest::mousePress(&bar(), Qt::LeftButton, {}, barPoint(0.5));
    ASSERT_TRUE(bar().isScrubbing());
    // The pointer leaves the bar by 60 pixels on the left, where the position stops at 0 and all
    // 200 s, "-3:20", remain.
    QTest::mouseMove(&bar(), QPoint(-60, 8));
    EXPECT_DOUBLE_EQ(bar().shownPosition(), 0);
    EXPECT_EQ(view->remainingLine()->text(), "-3:20");

    // A poll arrives mid-drag: the fill and the times follow the pointer, not the player.
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("One"), QStringLiteral("Playing"), 200, 120));
    // The player now claims 120 s, yet the drag at 0 must win while the button is down.
    rig.settle();
    EXPECT_DOUBLE_EQ(bar().shownPosition(), 0);
    EXPECT_EQ(view->elapsedLine()->text(), "0:00");

    QTest::mouseMove(&bar(), QPoint(bar().width() + 60, 8));
    EXPECT_DOUBLE_EQ(bar().shownPosition(), 200);
    EXPECT_DOUBLE_EQ(bar().fillWidth(), bar().width());
    QTest::mouseRelease(&bar(), Qt::LeftButton, {}, QPoint(bar().width() + 60, 8));
    EXPECT_FALSE(bar().isScrubbing());
    // One command for the whole gesture: press and moves merely preview, and the release sends the
    // final position of 200 s.
    ASSERT_EQ(rig.bus.commands().size(), 1);
    EXPECT_TRUE(rig.bus.commands().first().endsWith(QStringLiteral(" 200000000")));
}

TEST_F(MusicViewTest, ClickOnATrackWithoutLengthNeverSeeks)
{
    // With a length of 0 a share of the bar has no time to map to, so the click must not begin a
    // scrub at all.
    open(snapshot(QStringLiteral("Radio"), QStringLiteral("Playing"), 0, 30));
    QTest::mouseClick(&bar(), Qt::LeftButton, {}, barPoint(0.5));
    EXPECT_FALSE(bar().isScrubbing());
    EXPECT_TRUE(rig.bus.commands().isEmpty()) << "a click on a stream never rewinds it";
    EXPECT_DOUBLE_EQ(bar().fillWidth(), 4) << "only the stub shows";
}

TEST_F(MusicViewTest, TimesAndFillAtTheEdges)
{
    open(snapshot(QStringLiteral("One"), QStringLiteral("Paused"), 100, 0));
    EXPECT_DOUBLE_EQ(bar().fillWidth(), 4) << "0 % still shows the stub";
    EXPECT_EQ(view->elapsedLine()->text(), "0:00");
    EXPECT_EQ(view->remainingLine()->text(), "-1:40");
    // The player reports 130 s of a 100 s track. The remaining time stops at zero, while the
    // elapsed time is shown as reported, "2:10".
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("One"), QStringLiteral("Paused"), 100, 130));
    rig.settle();
    EXPECT_EQ(view->remainingLine()->text(), "-0:00");
    EXPECT_EQ(view->elapsedLine()->text(), "2:10");
}

TEST_F(MusicViewTest, HeaderChipAndButtonFollowThePlayer)
{
    open(snapshot(QStringLiteral("One"), QStringLiteral("Paused")));
    EXPECT_EQ(state.headerSubtitle(), "Paused in mpv");
    EXPECT_EQ(view->playPauseButton()->symbol(), "play.fill");
    EXPECT_EQ(view->playPauseButton()->toolTip(), "Play");
    EXPECT_EQ(view->playerChip()->label().text, "mpv");
    EXPECT_EQ(view->playerChip()->toolTip(), "Open mpv");
    // The defaults from open() went into its own copy, so this new snapshot has to bring its
    // identity and canRaise itself.
    PlayerSnapshot playing = snapshot(QStringLiteral("One"));
    playing.identity = QStringLiteral("mpv");
    playing.canRaise = true;
    rig.bus.setSnapshot(kMpv, playing);
    rig.settle();
    EXPECT_EQ(state.headerSubtitle(), "Playing from mpv");
    EXPECT_EQ(view->playPauseButton()->toolTip(), "Pause");
    // Since the player can be raised, the chip sends it a Raise over the bus instead of launching
    // its desktop file.
    view->playerChip()->trigger();
    EXPECT_EQ(rig.bus.commands(), QStringList {"Raise " + kMpv}) << "the running player comes forward";
    EXPECT_TRUE(rig.launched.isEmpty()) << "no second copy is started";
    EXPECT_TRUE(rig.controller.isActive());
    // Visibility drives the controller: a hidden page must leave it inactive.
    view->hide();
    EXPECT_FALSE(rig.controller.isActive());
}

TEST_F(MusicViewTest, AStreamShowsNoRemainingTime)
{
    open(snapshot(QStringLiteral("Radio"), QStringLiteral("Playing"), 0, 30));
    EXPECT_EQ(view->elapsedLine()->text(), "0:30");
    EXPECT_EQ(view->remainingLine()->text(), "");
    // Checking for ink in the elapsed line first proves that the measure sees text, so the zero
    // for the remaining line means something.
    EXPECT_GT(inkIn(view->elapsedLine()), 0);
    EXPECT_EQ(inkIn(view->remainingLine()), 0) << "nothing drawn where \"-0:00\" stood";
    // Moving on to a track with a length must bring the line back: 100 - 30 leaves 70 s, "-1:10".
    rig.bus.setSnapshot(kMpv, snapshot(QStringLiteral("Song"), QStringLiteral("Playing"), 100, 30));
    rig.settle();
    EXPECT_EQ(view->remainingLine()->text(), "-1:10");
    EXPECT_GT(inkIn(view->remainingLine()), 0);
}

TEST_F(MusicViewTest, APlayerWithoutIdentityIsNamedByItsBusName)
{
    busName = QStringLiteral("org.mpris.MediaPlayer2.vlc.instance4711");
    PlayerSnapshot s = snapshot(QStringLiteral("One"), QStringLiteral("Paused"));
    // Empty but not null, so open() leaves both alone and the name has to come from the bus name,
    // without its prefix and instance suffix.
    s.identity = QStringLiteral("");
    s.desktopEntry = QStringLiteral("");
    open(s);
    EXPECT_EQ(state.headerSubtitle(), "Paused in vlc");
    EXPECT_EQ(view->playerChip()->label().text, "vlc");
    EXPECT_EQ(view->playerChip()->toolTip(), "Open vlc");
}

TEST_F(MusicViewTest, LongTitleWrapsToTwoLinesAndEmptyLinesGo)
{
    PlayerSnapshot s = snapshot(QStringLiteral(
        "An extraordinarily long title that keeps going well past the width of the text column of the page"));
    s.artists = {};
    s.album.clear();
    open(s);
    const QStringList lines = view->titleLine()->shownLines();
    // Asserted, because last() below needs a list that is not empty.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    EXPECT_FALSE(view->artistLine()->isVisible());
    EXPECT_FALSE(view->albumLine()->isVisible());
    // The widget must be as tall as its wrapped text needs, or the second line would be cut off.
    EXPECT_GE(view->titleLine()->height(), view->titleLine()->heightForWidth(view->titleLine()->width()));
}

TEST_F(MusicViewTest, EmptyStateOffersWhatIsInstalled)
{
    open(std::nullopt);
    EXPECT_FALSE(view->showsTrack());
    EXPECT_EQ(state.headerSubtitle(), "Nothing playing");
    EXPECT_EQ(view->emptyState()->subtitle(), "Play something in any media player or browser and it shows up here.");
    // The rig's default setup knows Spotify but no default audio application, which explains this
    // pair of results; the swap below turns both round.
    EXPECT_FALSE(view->openMusicButton()->isVisible()) << "no player seen and no audio application";
    EXPECT_EQ(view->spotifyButton()->label().text, "Open Spotify");

    rig.controller.setApps({.findDesktopEntry = [](const QStringList &) { return std::optional<QString>(); },
        .defaultAudioApp = [] { return std::optional<QString>("/apps/player.desktop"); },
        .launch = {}});
    // The page is hidden and shown again so that it takes up the replaced application lookup.
    view->hide();
    view->show();
    EXPECT_TRUE(view->openMusicButton()->isVisible());
    EXPECT_EQ(view->spotifyButton()->label().text, "Get Spotify");
    EXPECT_EQ(view->spotifyButton()->toolTip(),
        "Spotify is not installed. Velmora controls the Spotify desktop app once it is.");
    view->spotifyButton()->trigger();
    // The link goes through the opener passed to the page, so the test records it and no browser
    // starts.
    EXPECT_EQ(opened, QList<QUrl> {QUrl(MusicView::kSpotifyDownloadUrl)});
}

TEST_F(MusicViewTest, PaintsTheCoverCroppedIntoTheSquare)
{
    open(snapshot(QStringLiteral("One")));
    // A wide cover, red left and blue right of a green middle: aspect fill keeps the middle.
    QImage wide(300, 100, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::green);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            wide.setPixelColor(x, y, Qt::red);
            // Mirrors the red block: x from 0 to 99 paints columns 299 down to 200, leaving 100 to
            // 199 green.
            wide.setPixelColor(299 - x, y, Qt::blue);
        }
    // Settles the waiting request first, so no later answer can replace the image set by hand. It
    // also fails if opening the page requested no cover.
    rig.loader.answer(QColor(Qt::green));
    view->artworkView()->setImage(wide);
    const QImage shot = view->artworkView()->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(140, 140));
    // Filling 140 by 140 scales the cover by 1.4 to 420 by 140 and cuts 140 from each side, which
    // is exactly the red and the blue. Samples near both edges would reveal a squeezed or shifted
    // image.
    for (int x : {2, 70, 137})
        EXPECT_EQ(shot.pixelColor(x, 70), QColor(Qt::green)) << x;
}

TEST_F(MusicViewTest, Screenshot)
{
    // The page as demo mode shows it: the demo's player and its drawn cover.
    DemoMediaPlayers demo(rig.clock, &DemoArtwork::draw);
    // The rig's own controller is never started here, so the single load counted below belongs to
    // this one.
    MediaController controller(demo, rig.fetcher, rig.center, rig.clock);
    controller.start();
    QCoreApplication::processEvents();
    ASSERT_EQ(rig.loader.calls.size(), 1);
    const ScriptedLoader::Call cover = rig.loader.calls.takeFirst();
    // The demo's cover address carries the image itself: everything after the first comma is
    // base64, decoded here in place of a real loader. The empty second field means no failure.
    cover.done({ArtworkImages::decode(QByteArray::fromBase64(cover.url.section(QLatin1Char(','), 1).toLatin1())), {}});
    MusicView page(state, controller, [](const QUrl &) {});
    page.resize(900, 230);
    page.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(page.showsTrack());
    QImage image(900, 230, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    page.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString path = qEnvironmentVariable("VELMORA_SCREENSHOT_DIR", QDir::tempPath()) + "/music-page.png";
    ASSERT_TRUE(image.save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
    // The cover's gradient sits left, the white play button right of the hairline.
    const QPoint at = page.artworkView()->mapTo(&page, QPoint(20, 20));
    EXPECT_GT(image.pixelColor(at).red(), 150);
    const QPoint button = page.playPauseButton()->mapTo(&page, QPoint(28, 6));
    EXPECT_EQ(image.pixelColor(button), QColor(Qt::white));
}

} // namespace
