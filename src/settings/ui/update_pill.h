#pragma once

#include <QWidget>

class ChipButton;
class CircleIconButton;
class DesktopOpener;
class UpdateNotice;

// The header's "Update to <version>" chip and its "Not now" button; hidden while no newer build
// is offered.
class UpdatePill final : public QWidget
{
    Q_OBJECT
public:
    UpdatePill(UpdateNotice &updates, DesktopOpener &opener, QWidget *parent = nullptr);

    [[nodiscard]] ChipButton *chip() const { return m_chip; }
    [[nodiscard]] CircleIconButton *dismissButton() const { return m_dismiss; }

private:
    void refresh();

    UpdateNotice &m_updates;
    ChipButton *m_chip = nullptr;
    CircleIconButton *m_dismiss = nullptr;
};
