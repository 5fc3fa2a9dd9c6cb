#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One local server: a process listening on a TCP port, identified by its port.
struct DevServer
{
    int port = 0;
    qint32 pid = 0;
    QString process; // the command name
    QString cwd; // the working folder, empty when it could not be read
    std::optional<QString> kind; // the detected framework or service
    // When the process started (recorded at scan time so a stop can tell pid reuse); not part
    // of what makes two servers equal.
    quint64 startTime = 0;

    friend bool operator==(const DevServer &a, const DevServer &b)
    {
        return a.port == b.port && a.pid == b.pid && a.process == b.process && a.cwd == b.cwd && a.kind == b.kind;
    }

    // "http://localhost:<port>".
    [[nodiscard]] QUrl url() const;
    // The folder's name; the kind (else the process) when the folder is empty, "/" or home.
    [[nodiscard]] QString project(const QString &home) const;
};

namespace DevServerRules {
// The kind of the first needle found in the lower-cased "arguments path", or nothing.
[[nodiscard]] std::optional<QString> detectKind(const QString &args, const QString &path);
// Whether a listener looks like a server the user started for development.
[[nodiscard]] bool isDevProcess(const QString &command, const QString &args, const QString &path,
    const std::optional<QString> &kind, int port, const QString &home);
// Kinds that are databases and have no page to open.
[[nodiscard]] bool hasWebPage(const std::optional<QString> &kind);
[[nodiscard]] bool isContainer(const std::optional<QString> &kind);
} // namespace DevServerRules

// What the dev-servers page says about the list and each row.
namespace DevServerTexts {
// "Nothing listening on localhost", else "<n> running on localhost".
[[nodiscard]] QString subtitle(qsizetype count);
// "<folder> · <process>" with the home folder shown as "~", or "<process> · pid <pid>".
[[nodiscard]] QString detailLine(const DevServer &server, const QString &home);
// The kind as a tag beside the project, unless it is the project's name itself.
[[nodiscard]] std::optional<QString> tag(const DevServer &server, const QString &home);
[[nodiscard]] QString openHelp(const DevServer &server);
[[nodiscard]] QString stopHelp(const DevServer &server);
} // namespace DevServerTexts
