#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

// Hands things to the desktop: web and mail links, files shown in the file manager, files opened
// with their default application, applications started from their desktop entry, new mails. Every call
// returns at once; what fails later is reported through failed(), never by blocking.
class DesktopOpener : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopOpener() override;

    // A web address, a mailto: link, or any address the desktop has a handler for.
    virtual void openUrl(const QUrl &url) = 0;
    // Shows the files selected in the file manager; without one, opens their folders.
    virtual void revealFiles(const QStringList &paths) = 0;
    // Opens a file or folder with the application the desktop has chosen for it.
    virtual void openFile(const QString &path) = 0;
    // Starts an application from its desktop entry, by id ("org.gnome.Todo") or by path.
    virtual void launchDesktopEntry(const QString &idOrPath) = 0;
    // Opens the user's mail program on a new message with no recipient yet, files attached.
    virtual void composeEmail(const QString &subject, const QString &body, const QStringList &attachments) = 0;

signals:
    // One line saying what could not be opened and why.
    void failed(const QString &message);
};
