/*
 * Turns today's pointer distance into share content and looks after the one share menu on screen.
 * present() takes the figures before the panel collapses and hands the finished content to show()
 * through a timer. show() clears any earlier menu through dismiss(), which also ends a menu that
 * has closed by itself. m_menu is the state they share: it names the current menu and is null
 * between menus.
 */
#include "insights/ui/mileage_share.h"

#include "core/debug_log.h"
#include "insights/card_canvas.h"
#include "insights/mileage.h"
#include "insights/mileage_card.h"
#include "platform/clock/clock.h"
#include "platform/desktop/desktop_opener.h"
#include "platform/paths/app_paths.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
QString rectText(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(QString::number(double(r.x()), 'f', 1), QString::number(double(r.y()), 'f', 1),
            QString::number(double(r.width()), 'f', 1), QString::number(double(r.height()), 'f', 1));
}
} // namespace

MileageShare::MileageShare(Mileage &mileage, Clock &clock, CardFiles::Saver save, ShareTargets targets, QObject *parent)
    : QObject(parent)
    , m_mileage(mileage)
    , m_clock(clock)
    , m_save(std::move(save))
    , m_targets(targets)
{ }

QString MileageShare::shareText(double meters)
{
    return QStringLiteral("My cursor travelled ") + Mileage::format(meters)
        + QStringLiteral(" today. Measured by Velmora, which lives in the notch. ") + CardCanvas::kDomain;
}

QPoint MileageShare::menuPosition(const QRect &anchor)
{
    // An anchor at (100, 20) sized 32 by 32 gives 100 + 16 - 6 = 110 across and 52 down.
    return {anchor.x() + anchor.width() / 2 - 6, anchor.y() + anchor.height()};
}

ShareContent MileageShare::content()
{
    const double meters = m_mileage.metersToday();
    const auto week = m_mileage.recentDays(7);
    const QDateTime now = m_clock.now();
    ShareContent c;
    c.text = shareText(meters);
    c.subject = QStringLiteral("My cursor travelled ") + Mileage::format(meters) + QStringLiteral(" today");
    c.imageFile = MileageCard::writeTemporaryFile(meters, week, now);
    // The figures, the time and the saver are copied, so a save chosen later writes the same card
    // as the one offered. The opener is held by reference and must still exist when the save ends.
    c.saveToDownloads = [meters, week, now, save = m_save, &opener = m_targets.opener, context = this] {
        CardFiles::writeInBackground(
            context, [=] { return MileageCard::saveToDownloads(meters, week, save, now); },
            [&opener](const std::optional<QString> &saved) {
                DebugLog::write(
                    [&] { return QStringLiteral("share: saved ") + saved.value_or(QStringLiteral("nothing")); });
                if (saved)
                    opener.revealFiles({*saved});
            });
    };
    return c;
}

void MileageShare::present(const QRect &anchor, const std::function<void()> &collapse)
{
    ShareContent items = content();
    DebugLog::write([&] {
        return QStringLiteral("share: present anchor=%1 items=%2").arg(rectText(anchor)).arg(items.imageFile ? 2 : 1);
    });
    if (collapse)
        collapse();
    // The panel finishes collapsing before the menu opens.
    QTimer::singleShot(kShowDelayMs, this, [this, items = std::move(items), anchor] { show(items, anchor); });
}

void MileageShare::show(ShareContent content, const QRect &anchor)
{
    dismiss();
    auto *menu = new ShareMenu(std::move(content), m_targets);
    // Closing must not delete the menu: dismiss() does that after the delay.
    menu->setAttribute(Qt::WA_DeleteOnClose, false);
    m_menu = menu;
    // Chosen or closed without a choice: the menu goes a moment later.
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        // Another menu may have opened during the delay, and dismiss() itself hides a menu, so the
        // timer acts on its own menu or not at all.
        QTimer::singleShot(kDismissDelayMs, this, [this, menu] {
            if (m_menu == menu)
                dismiss();
        });
    });
    const QPoint at = menuPosition(anchor);
    menu->popup(at);
    DebugLog::write([&] {
        return QStringLiteral("share: picker shown at %1, visible=%2")
            .arg(rectText(QRect(at.x(), at.y() - 12, 12, 12)),
                menu->isVisible() ? QStringLiteral("true") : QStringLiteral("false"));
    });
    emit shown();
}

void MileageShare::dismiss()
{
    if (m_menu) {
        m_menu->hide();
        m_menu->deleteLater();
    }
    m_menu = nullptr;
}
