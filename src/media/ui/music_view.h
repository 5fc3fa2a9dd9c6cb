#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class ArtworkSquare;
class ChipButton;
class EmptyState;
class MediaController;
class NotchState;
class PanelHeaderBinding;
class PlayPauseButton;
class QStackedLayout;
class ScrubBar;
class TextLine;

// The music tool's page: the cover, title, artist, album and the player's chip, the transport
// buttons and the scrubbable progress bar with elapsed and remaining time; an empty state with
// buttons that open a player when nothing plays. While shown it keeps the controller active.
class MusicView final : public QWidget
{
    Q_OBJECT
public:
    static const QString kSpotifyDownloadUrl;

    MusicView(NotchState &state, MediaController &media, std::function<void(const QUrl &)> openUrl,
        QWidget *parent = nullptr);
    ~MusicView() override;

    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] bool showsTrack() const;

    // The pieces, for tests and screenshots.
    [[nodiscard]] ArtworkSquare *artworkView() const { return m_artwork; }
    [[nodiscard]] TextLine *titleLine() const { return m_title; }
    [[nodiscard]] TextLine *artistLine() const { return m_artist; }
    [[nodiscard]] TextLine *albumLine() const { return m_album; }
    [[nodiscard]] ChipButton *playerChip() const { return m_chip; }
    [[nodiscard]] PlayPauseButton *playPauseButton() const { return m_playPause; }
    [[nodiscard]] ScrubBar *progressBar() const { return m_bar; }
    [[nodiscard]] TextLine *elapsedLine() const { return m_elapsed; }
    [[nodiscard]] TextLine *remainingLine() const { return m_remaining; }
    [[nodiscard]] EmptyState *emptyState() const { return m_emptyState; }
    [[nodiscard]] ChipButton *openMusicButton() const { return m_openMusic; }
    [[nodiscard]] ChipButton *spotifyButton() const { return m_spotify; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildPlayer();
    QWidget *buildTrackBlock(QWidget *parent);
    QWidget *buildControlBlock(QWidget *parent);
    QWidget *buildEmpty();
    void refreshTrack();
    void refreshArtwork();
    void refreshEmpty();
    void refreshTimes();

    NotchState &m_state;
    MediaController &m_media;
    std::function<void(const QUrl &)> m_openUrl;
    PanelHeaderBinding *m_header = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_player = nullptr;
    QWidget *m_empty = nullptr;
    ArtworkSquare *m_artwork = nullptr;
    TextLine *m_title = nullptr;
    TextLine *m_artist = nullptr;
    TextLine *m_album = nullptr;
    ChipButton *m_chip = nullptr;
    PlayPauseButton *m_playPause = nullptr;
    ScrubBar *m_bar = nullptr;
    TextLine *m_elapsed = nullptr;
    TextLine *m_remaining = nullptr;
    EmptyState *m_emptyState = nullptr;
    ChipButton *m_openMusic = nullptr;
    ChipButton *m_spotify = nullptr;
};
