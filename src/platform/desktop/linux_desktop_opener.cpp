#include "platform/desktop/linux_desktop_opener.h"
#include "platform/dbus/session_bus.h"
#include "platform/desktop/desktop_entries.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>

LinuxDesktopOpener::LinuxDesktopOpener(SessionBus &bus, QObject *parent, int revealTimeoutMs)
    : DesktopOpener(parent)
    , m_bus(bus)
    , m_revealTimeoutMs(revealTimeoutMs)
{ }

void LinuxDesktopOpener::start(const QString &program, const QStringList &arguments, const QString &what)
{
    if (!QProcess::startDetached(program, arguments))
        emit failed(QStringLiteral("desktop: cannot start %1 to open %2").arg(program, what));
}

namespace {

// An address as a failure may name it: what it is and where it leads, never what it carries. A
// mail link holds a whole message, a web address may hold a token in its query.
QString describe(const QUrl &url)
{
    const qsizetype bytes = url.toEncoded().size();
    if (url.scheme() == QLatin1String("mailto"))
        return QStringLiteral("a mail link of %1 bytes").arg(bytes);
    const QString where = url.toString(
        QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
    return QStringLiteral("an address on %1 of %2 bytes").arg(where.left(200)).arg(bytes);
}

} // namespace

void LinuxDesktopOpener::openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty()) {
        emit failed(QStringLiteral("desktop: not an address: ") + describe(url));
        return;
    }
    start(QStringLiteral("xdg-open"), {QString::fromUtf8(url.toEncoded())}, describe(url));
}

void LinuxDesktopOpener::openFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        emit failed(QStringLiteral("desktop: no file at ") + path);
        return;
    }
    const QString url = QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    start(QStringLiteral("xdg-open"), {url}, path);
}

void LinuxDesktopOpener::revealFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    for (const QString &path : paths)
        uris << QString::fromUtf8(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
    QDBusConnection bus = m_bus.connection();
    if (!bus.isConnected()) {
        openFolders(paths);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, m_revealTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, paths] {
        watcher->deleteLater();
        // No file manager on the bus, one that refused or one that never answers: the folders
        // still show the files.
        if (!watcher->isError())
            return;
        const QDBusError error = watcher->error();
        const bool silent = error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
        if (error.type() != QDBusError::ServiceUnknown)
            emit failed(QStringLiteral("desktop: the file manager did not show the files (%1); opening their folder")
                            .arg(silent ? QStringLiteral("no answer") : error.message()));
        openFolders(paths);
    });
}

void LinuxDesktopOpener::openFolders(const QStringList &paths)
{
    QStringList folders;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder))
            folders << folder;
    }
    for (const QString &folder : std::as_const(folders))
        openFile(folder);
}

void LinuxDesktopOpener::launchDesktopEntry(const QString &idOrPath)
{
    QString path = idOrPath;
    if (!idOrPath.contains(QLatin1Char('/')))
        path = DesktopEntries::locate(idOrPath);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        emit failed(QStringLiteral("desktop: no desktop entry ") + idOrPath);
        return;
    }
    // gio runs the entry as the desktop would (its Exec line, activation, startup notice).
    start(QStringLiteral("gio"), {QStringLiteral("launch"), path}, path);
}

void LinuxDesktopOpener::composeEmail(const QString &subject, const QString &body, const QStringList &attachments)
{
    QStringList arguments {QStringLiteral("--utf8")};
    if (!subject.isEmpty())
        arguments << QStringLiteral("--subject") << subject;
    if (!body.isEmpty())
        arguments << QStringLiteral("--body") << body;
    for (const QString &path : attachments) {
        // A missing attachment would make the mail program refuse the whole message.
        if (!QFileInfo(path).isFile()) {
            emit failed(QStringLiteral("desktop: no file to attach at ") + path);
            return;
        }
        arguments << QStringLiteral("--attach") << QFileInfo(path).absoluteFilePath();
    }
    start(QStringLiteral("xdg-email"), arguments, QStringLiteral("a new mail"));
}
