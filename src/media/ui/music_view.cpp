#include "media/ui/music_view.h"

#include "components/buttons.h"
#include "components/notch_theme.h"
#include "components/panel_header_binding.h"
#include "components/prompts.h"
#include "components/static_labels.h"
#include "components/text_line.h"
#include "media/media_controller.h"
#include "media/time_format.h"
#include "media/ui/music_widgets.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

const QString MusicView::kSpotifyDownloadUrl = QStringLiteral("https://www.spotify.com/download/linux/");

namespace {

QString playerNameOf(const NowPlayingTrack &t)
{
    return NowPlaying::playerName(t.source, t.identity);
}

QString chipSymbol(const NowPlayingTrack &t)
{
    return NowPlaying::isSpotify(t.source) ? QStringLiteral("waveform") : QStringLiteral("music.note");
}

} // namespace

MusicView::MusicView(
    NotchState &state, MediaController &media, std::function<void(const QUrl &)> openUrl, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_media(media)
    , m_openUrl(std::move(openUrl))
{
    m_stack = new QStackedLayout(this);
    m_player = buildPlayer();
    m_empty = buildEmpty();
    m_stack->addWidget(m_player);
    m_stack->addWidget(m_empty);
    m_header = new PanelHeaderBinding(this, m_state, subtitle());
    connect(&m_media, &MediaController::trackChanged, this, &MusicView::refreshTrack);
    connect(&m_media, &MediaController::artworkChanged, this, &MusicView::refreshArtwork);
    refreshTrack();
    refreshArtwork();
}

MusicView::~MusicView()
{
    if (isVisible())
        m_media.setActive(false);
}

QWidget *MusicView::buildPlayer()
{
    auto *page = new QWidget(this);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildTrackBlock(page), 1);
    auto *hairline = new QWidget(page);
    auto *hairlineBox = new QVBoxLayout(hairline);
    hairlineBox->setContentsMargins(0, 8, 0, 8);
    hairlineBox->addWidget(new HairlineV(hairline));
    row->addWidget(hairline);

    row->addWidget(buildControlBlock(page));

    connect(m_bar, &ScrubBar::seekRequested, this, [this](double seconds) { m_media.seek(seconds); });
    connect(m_bar, &ScrubBar::shownPositionChanged, this, &MusicView::refreshTimes);
    return page;
}

// The track block: cover, text column, and whatever room is left.
QWidget *MusicView::buildTrackBlock(QWidget *parent)
{
    auto *track = new QWidget(parent);
    auto *trackRow = new QHBoxLayout(track);
    trackRow->setContentsMargins(0, 0, 16, 0);
    trackRow->setSpacing(18);
    m_artwork = new ArtworkSquare(140, track);
    auto *shadow = new QGraphicsDropShadowEffect(m_artwork);
    shadow->setColor(QColor(0, 0, 0, 153));
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    m_artwork->setGraphicsEffect(shadow);
    trackRow->addWidget(m_artwork, 0, Qt::AlignVCenter);

    auto *texts = new QWidget(track);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addStretch(1);
    m_title = new TextLine({}, NotchTheme::font(17, QFont::Bold), NotchTheme::label(), texts);
    m_title->setMaxLines(2);
    m_title->setBreakLongWords(true);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_artist = new TextLine({}, NotchTheme::body(), NotchTheme::secondaryLabel(), texts);
    m_album = new TextLine({}, NotchTheme::caption(), NotchTheme::tertiaryLabel(), texts);
    m_chip = new ChipButton(
        {}, false, [this] { m_media.open(m_media.preferredSource()); }, texts);
    column->addWidget(m_title);
    column->addWidget(m_artist);
    column->addWidget(m_album);
    column->addSpacing(4);
    column->addWidget(m_chip, 0, Qt::AlignLeft);
    column->addStretch(1);
    trackRow->addWidget(texts, 1);
    return track;
}

// The control block: 320 points of transport and progress, 24 points in from the hairline.
QWidget *MusicView::buildControlBlock(QWidget *parent)
{
    auto *controls = new QWidget(parent);
    controls->setFixedWidth(320 + 24);
    auto *controlColumn = new QVBoxLayout(controls);
    controlColumn->setContentsMargins(24, 0, 0, 0);
    controlColumn->setSpacing(16);
    controlColumn->addStretch(1);
    auto *transport = new QHBoxLayout;
    transport->setSpacing(26);
    transport->addStretch(1);
    const auto circle = [&](const char *symbol, const char *help, const char *command) {
        return new CircleIconButton(
            {QString::fromLatin1(symbol), 40, NotchTheme::label(), NotchTheme::surfaceStrong(),
                QString::fromLatin1(help)},
            [this, command] { m_media.skip(QString::fromLatin1(command)); }, controls);
    };
    transport->addWidget(circle("backward.fill", "Previous", "previous track"), 0, Qt::AlignVCenter);
    m_playPause = new PlayPauseButton([this] { m_media.playPause(); }, controls);
    transport->addWidget(m_playPause, 0, Qt::AlignVCenter);
    transport->addWidget(circle("forward.fill", "Next", "next track"), 0, Qt::AlignVCenter);
    transport->addStretch(1);
    controlColumn->addLayout(transport);

    auto *progress = new QVBoxLayout;
    progress->setSpacing(6);
    m_bar = new ScrubBar(controls);
    progress->addWidget(m_bar);
    auto *times = new QHBoxLayout;
    const QFont timeFont = NotchTheme::font(11, QFont::Medium);
    m_elapsed = new TextLine({}, timeFont, NotchTheme::secondaryLabel(), controls);
    m_remaining = new TextLine({}, timeFont, NotchTheme::secondaryLabel(), controls);
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    times->addWidget(m_elapsed);
    times->addStretch(1);
    times->addWidget(m_remaining);
    progress->addLayout(times);
    controlColumn->addLayout(progress);
    controlColumn->addStretch(1);
    return controls;
}

QWidget *MusicView::buildEmpty()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(14);
    column->addStretch(1);
    m_emptyState = new EmptyState(QStringLiteral("music.note"), QStringLiteral("Nothing playing"),
        QStringLiteral("Play something in any media player or browser and it shows up here."), page);
    m_emptyState->setMaximumHeight(150);
    column->addWidget(m_emptyState);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_openMusic = new ChipButton(
        {QStringLiteral("Open Music"), {}}, false, [this] { m_media.openMusic(); }, page);
    m_spotify = new ChipButton(
        {QStringLiteral("Open Spotify"), {}}, false,
        [this] {
            if (m_media.spotifyInstalled())
                m_media.open(QStringLiteral("org.mpris.MediaPlayer2.spotify"));
            else if (m_openUrl)
                m_openUrl(QUrl(kSpotifyDownloadUrl));
        },
        page);
    buttons->addWidget(m_openMusic);
    buttons->addWidget(m_spotify);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return page;
}

QString MusicView::subtitle() const
{
    const auto &t = m_media.track();
    if (!t)
        return QStringLiteral("Nothing playing");
    return (t->isPlaying ? QStringLiteral("Playing from ") : QStringLiteral("Paused in ")) + playerNameOf(*t);
}

bool MusicView::showsTrack() const
{
    return m_stack->currentWidget() == m_player;
}

void MusicView::refreshTrack()
{
    const auto &t = m_media.track();
    m_header->setSubtitle(subtitle());
    if (!t) {
        refreshEmpty();
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_title->setText(t->title);
    m_artist->setText(t->artist);
    m_artist->setVisible(!t->artist.isEmpty());
    m_album->setText(t->album);
    m_album->setVisible(!t->album.isEmpty());
    const QString name = playerNameOf(*t);
    m_chip->setLabel({name, chipSymbol(*t)});
    m_chip->setToolTip(QStringLiteral("Open ") + name);
    m_playPause->setPlaying(t->isPlaying);
    m_bar->setTrack(t->duration, t->position);
    refreshTimes();
    m_stack->setCurrentWidget(m_player);
}

void MusicView::refreshArtwork()
{
    m_artwork->setImage(m_media.artwork());
}

void MusicView::refreshEmpty()
{
    m_openMusic->setVisible(m_media.canOpenMusic());
    const bool installed = m_media.spotifyInstalled();
    m_spotify->setLabel({installed ? QStringLiteral("Open Spotify") : QStringLiteral("Get Spotify"), {}});
    m_spotify->setToolTip(installed ? QString()
                                    : QStringLiteral("Spotify is not installed. Velmora controls the Spotify desktop "
                                                     "app once it is."));
}

void MusicView::refreshTimes()
{
    const auto &t = m_media.track();
    if (!t)
        return;
    const double shown = m_bar->shownPosition();
    m_elapsed->setText(MediaTime::format(shown));
    // A stream has no end to count down to.
    m_remaining->setText(
        t->duration > 0 ? QStringLiteral("-") + MediaTime::format(std::max(0.0, t->duration - shown)) : QString());
}

void MusicView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_media.track())
        refreshEmpty();
    m_media.setActive(true);
}

void MusicView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_media.setActive(false);
}
