#pragma once

#include "insights/card_canvas.h"
#include "insights/ui/share_menu.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class Clock;
class Mileage;

// Offers the day's pointer distance through the share menu: the sentence and the mileage card.
// The panel collapses first; the menu opens a moment later where the share button was.
class MileageShare final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kShowDelayMs = 320;
    static constexpr int kDismissDelayMs = 500;

    // save: where "Save to Downloads" keeps the card.
    MileageShare(
        Mileage &mileage, Clock &clock, CardFiles::Saver save, ShareTargets targets, QObject *parent = nullptr);

    // anchor: the share button's rectangle in global coordinates. collapse runs at once.
    void present(const QRect &anchor, const std::function<void()> &collapse);
    // The sentence and the card file for today's figures; its save runs off the GUI thread.
    [[nodiscard]] ShareContent content();
    [[nodiscard]] static QString shareText(double meters);
    // Where the menu's top-left corner goes: under the anchor, 6 points left of its centre.
    [[nodiscard]] static QPoint menuPosition(const QRect &anchor);

    // The menu on screen, or null.
    [[nodiscard]] ShareMenu *menu() const { return m_menu; }

signals:
    void shown();

private:
    void show(ShareContent content, const QRect &anchor);
    void dismiss();

    Mileage &m_mileage;
    Clock &m_clock;
    CardFiles::Saver m_save;
    ShareTargets m_targets;
    QPointer<ShareMenu> m_menu;
};
