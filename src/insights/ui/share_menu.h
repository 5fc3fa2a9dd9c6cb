#pragma once

#include <QMenu>
#include <QString>

#include <functional>
#include <optional>

// What a card offers to share: a sentence and, when it could be written, the card's PNG file.
struct ShareContent
{
    QString text;
    // The subject of a new mail.
    QString subject;
    // The card in the private temporary folder; absent when it could not be written.
    std::optional<QString> imageFile;
    // Saves the card into Downloads and shows where it went.
    std::function<void()> saveToDownloads;
};

class Clipboard;
class DesktopOpener;

// Where the menu's entries hand their parts.
struct ShareTargets
{
    DesktopOpener &opener;
    Clipboard &clipboard;
};

// The desktop has no share service: this menu is the one both cards share through. Each entry
// hands its part to the clipboard or the desktop facility; the image entries are off without a
// card file.
class ShareMenu final : public QMenu
{
    Q_OBJECT
public:
    static inline const QString kCopyText = QStringLiteral("Copy Text");
    static inline const QString kCopyImage = QStringLiteral("Copy Image");
    static inline const QString kSave = QStringLiteral("Save to Downloads");
    static inline const QString kOpen = QStringLiteral("Open Image");
    static inline const QString kReveal = QStringLiteral("Show in Folder");
    static inline const QString kMail = QStringLiteral("Email…");

    ShareMenu(ShareContent content, ShareTargets targets, QWidget *parent = nullptr);

    [[nodiscard]] const ShareContent &content() const { return m_content; }
    [[nodiscard]] QAction *action(const QString &title) const;

private:
    ShareContent m_content;
    ShareTargets m_targets;
};
