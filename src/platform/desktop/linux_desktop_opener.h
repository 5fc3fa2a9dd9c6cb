#pragma once

#include "platform/linux_backend.h"

#include "platform/desktop/desktop_opener.h"

class SessionBus;

// xdg-open for addresses and files, xdg-email for new mails, the file manager's org.freedesktop.FileManager1 interface
// on the session bus (as it is at each call) for revealing, and gio for desktop entries. Programs start detached, so
// nothing they do (or how long they run) ties them to the app.
class LinuxDesktopOpener final : public DesktopOpener
{
    Q_OBJECT
public:
    // A file manager that has not shown the files by then is given up: their folders open instead.
    static constexpr int kRevealTimeoutMs = 10000;

    explicit LinuxDesktopOpener(SessionBus &bus, QObject *parent = nullptr, int revealTimeoutMs = kRevealTimeoutMs);

    void openUrl(const QUrl &url) override;
    void revealFiles(const QStringList &paths) override;
    void openFile(const QString &path) override;
    void launchDesktopEntry(const QString &idOrPath) override;
    void composeEmail(const QString &subject, const QString &body, const QStringList &attachments) override;

private:
    void start(const QString &program, const QStringList &arguments, const QString &what);
    void openFolders(const QStringList &paths);

    SessionBus &m_bus;
    int m_revealTimeoutMs;
};
