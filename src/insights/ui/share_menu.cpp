/*
 * Builds a menu whose entries pass parts of one share content to the clipboard, the desktop opener
 * or the save callback. Entries are added even when their part is missing, but then disabled. That
 * is what lets the image handlers read the optional path without checking it.
 */
#include "insights/ui/share_menu.h"

#include "core/debug_log.h"
#include "platform/clipboard/clipboard.h"
#include "platform/desktop/desktop_opener.h"

#include <QImage>

ShareMenu::ShareMenu(ShareContent content, ShareTargets targets, QWidget *parent)
    : QMenu(parent)
    , m_content(std::move(content))
    , m_targets(targets)
{
    setObjectName(QStringLiteral("shareMenu"));
    addAction(kCopyText, this, [this] {
        m_targets.clipboard.setText(m_content.text);
        DebugLog::write(QStringLiteral("share: copied the text"));
    });
    // Ask the member: the parameter has been moved from.
    const bool image = m_content.imageFile.has_value();
    addAction(kCopyImage, this, [this] {
        // The file is read at the click, so it may have gone since the menu was built; the
        // clipboard then keeps what it had.
        const QImage card(*m_content.imageFile);
        if (card.isNull()) {
            DebugLog::write(QStringLiteral("share: card file unreadable"));
            return;
        }
        m_targets.clipboard.setImage(card);
        DebugLog::write(QStringLiteral("share: copied the image"));
    })->setEnabled(image);
    addAction(kSave, this, [this] { m_content.saveToDownloads(); })->setEnabled(bool(m_content.saveToDownloads));
    addAction(kOpen, this, [this] { m_targets.opener.openFile(*m_content.imageFile); })->setEnabled(image);
    addAction(kReveal, this, [this] { m_targets.opener.revealFiles({*m_content.imageFile}); })->setEnabled(image);
    addSeparator();
    // Stays enabled without a card file, and then attaches nothing.
    addAction(kMail, this, [this] {
        m_targets.opener.composeEmail(m_content.subject, m_content.text,
            m_content.imageFile ? QStringList {*m_content.imageFile} : QStringList());
    });
}

// Matches the exact text, and gives null when no entry has it.
QAction *ShareMenu::action(const QString &title) const
{
    for (QAction *a : actions())
        if (a->text() == title)
            return a;
    return nullptr;
}
