#pragma once

#include <QWidget>

#include <memory>

class DialRing;
class QLayout;
class Fader;
class PomodoroModel;
class SessionBlocks;
class ChipButton;
class CircleIconButton;

namespace FocusUi {
class PhaseRow;
class FadingCircleButton;
class DialFace;
class PlayButton;
class SessionsRow;
class TargetRow;
} // namespace FocusUi

// The focus tool's left column: the phase, the dial with reset and skip, the start/pause
// button, today's blocks and the focus target. A tick repaints the dial only when its text or
// drawn ring changes.
class DialColumn final : public QWidget
{
    Q_OBJECT
public:
    explicit DialColumn(PomodoroModel &model, QWidget *parent = nullptr);
    ~DialColumn() override;

    // What the column shows now (tests and screenshots).
    [[nodiscard]] QString dialText() const;
    [[nodiscard]] QString badgeSymbol() const;
    [[nodiscard]] QString statusLine() const;
    [[nodiscard]] bool keepWorkingShown() const;
    [[nodiscard]] QString startButtonHelp() const;
    [[nodiscard]] bool skipEnabled() const;
    [[nodiscard]] QString sessionsText() const;
    [[nodiscard]] QString targetTitle() const;
    [[nodiscard]] int dialPaintCount() const;
    // The dial's side: 132, less in a column too narrow or too short for it beside its buttons
    // and between its rows.
    [[nodiscard]] int dialSide() const;
    [[nodiscard]] SessionBlocks *sessionBlocks() const;
    [[nodiscard]] DialRing *dialRing() const;
    // The controls as widgets, for pictures of their transitions.
    [[nodiscard]] QWidget *playButton() const;
    [[nodiscard]] QWidget *resetButton() const;
    [[nodiscard]] QWidget *skipButton() const;
    [[nodiscard]] QWidget *dialFace() const;
    [[nodiscard]] QWidget *keepWorkingButton() const;
    // "Keep working" as drawn now: its opacity and scale.
    [[nodiscard]] double keepWorkingOpacity() const;
    [[nodiscard]] double keepWorkingScale() const;
    void pressStart();
    void pressSkip();
    void pressReset();
    void pressKeepWorking();
    void pressClearTarget();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void sync();
    void syncTime();
    [[nodiscard]] QColor tint() const;

    PomodoroModel &m_model;
    FocusUi::PhaseRow *m_phaseRow = nullptr;
    ChipButton *m_keepWorking = nullptr;
    std::unique_ptr<Fader> m_keepWorkingFade;
    CircleIconButton *m_reset = nullptr;
    FocusUi::FadingCircleButton *m_skip = nullptr;
    FocusUi::DialFace *m_dial = nullptr;
    FocusUi::PlayButton *m_play = nullptr;
    FocusUi::SessionsRow *m_sessions = nullptr;
    FocusUi::TargetRow *m_target = nullptr;
    QLayout *m_dialRow = nullptr;
};
