#include "settings/ui/update_pill.h"

#include "components/buttons.h"
#include "components/notch_theme.h"
#include "platform/desktop/desktop_opener.h"
#include "settings/app_info.h"
#include "settings/update_notice.h"

#include <QHBoxLayout>

UpdatePill::UpdatePill(UpdateNotice &updates, DesktopOpener &opener, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
{
    setObjectName(QStringLiteral("updatePill"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_chip = new ChipButton(
        ButtonLabel {}, false, [&opener] { opener.openUrl(AppInfo::downloadUrl()); }, this);
    row->addWidget(m_chip);
    m_dismiss = new CircleIconButton(
        {.systemName = QStringLiteral("xmark"),
            .size = 24,
            .tint = NotchTheme::label(),
            .fill = NotchTheme::surfaceStrong(),
            .help = QStringLiteral("Not now")},
        [this] { m_updates.dismiss(); }, this);
    m_dismiss->setToolTip(QStringLiteral("Not now"));
    row->addWidget(m_dismiss);
    connect(&updates, &UpdateNotice::availableChanged, this, &UpdatePill::refresh);
    refresh();
}

void UpdatePill::refresh()
{
    const auto &offer = m_updates.available();
    setVisible(offer.has_value());
    if (!offer)
        return;
    m_chip->setLabel({QStringLiteral("Update to ") + offer->version, QStringLiteral("arrow.down.circle.fill")});
    m_chip->setToolTip(QStringLiteral("Download Velmora ") + offer->version + QStringLiteral(". What's new is on ")
        + AppInfo::changelogUrl().toString());
    adjustSize();
}
