#pragma once

#include "platform/linux_backend.h"

#include "platform/desktop/desktop_opener.h"

#include <QSet>

#include <functional>
#include <memory>

class AreaWorker;
class SessionBus;

// xdg-open for addresses and files, xdg-email for new mails, the file manager's org.freedesktop.FileManager1 interface
// on the session bus (as it is at each call) for revealing, and gio for desktop entries. Programs start in a session of
// their own, so nothing they do (or how long they run) ties them to the app, and are watched from a thread of the
// opener's ("com.halvardon.velmora.desktop"): their output is kept from the terminal, and one that fails is reported
// through failed(). The desktop having no application for a kind of thing is said once per kind through warn.
class LinuxDesktopOpener final : public DesktopOpener
{
    Q_OBJECT
public:
    // A file manager that has not shown the files by then is given up: their folders open instead.
    static constexpr int kRevealTimeoutMs = 10000;
    // One short line for the user (by default on stderr).
    using Sink = std::function<void(const QString &)>;

    explicit LinuxDesktopOpener(
        SessionBus &bus, QObject *parent = nullptr, int revealTimeoutMs = kRevealTimeoutMs, Sink warn = {});
    ~LinuxDesktopOpener() override;

    void openUrl(const QUrl &url) override;
    void revealFiles(const QStringList &paths) override;
    void openFile(const QString &path) override;
    void launchDesktopEntry(const QString &idOrPath) override;
    void composeEmail(const QString &subject, const QString &body, const QStringList &attachments) override;

    struct Outcome
    {
        int startError = 0; // errno of a start that failed
        int exitCode = -1; // -1: ended by a signal
        QByteArray output; // its last lines, stdout and stderr together
    };

private:
    // kind names what has no application, for the user ("mail links"); quoteOutput says whether
    // the program's own words may be logged (they quote an address, which may carry a secret).
    void start(const QString &program, const QStringList &arguments, const QString &what, const QString &kind,
        bool quoteOutput);
    void finished(
        const QString &program, const QString &what, const QString &kind, bool quoteOutput, const Outcome &outcome);
    void openFolders(const QStringList &paths);

    SessionBus &m_bus;
    int m_revealTimeoutMs;
    Sink m_warn;
    QSet<QString> m_said;
    // Made at the first program; its watches are children of m_watches, on its thread.
    std::unique_ptr<AreaWorker> m_worker;
    QObject *m_watches = nullptr;
};
