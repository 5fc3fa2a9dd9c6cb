#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Mail links to support, handed to the desktop's mail handler already encoded.
namespace MailtoLink {

inline const QString supportAddress = QStringLiteral("support@velmora.app");

// Every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
[[nodiscard]] QByteArray percentEncode(const QString &text);

// "mailto:<address>?subject=<subject>&body=<body>"; nothing when it does not parse.
[[nodiscard]] std::optional<QUrl> compose(const QString &address, const QString &subject, const QString &body);

// The system line of a support mail: the distribution's name and the kernel version.
[[nodiscard]] QString systemDescription();

// The form's mail: the subject "<category title> - Velmora", the trimmed message and a footer
// "\n\n—\n<system>, Velmora <short version>".
[[nodiscard]] std::optional<QUrl> formMail(
    const QString &categoryTitle, const QString &message, const QString &system, const QString &shortVersion);

// The menu's short mail: the subject "Velmora support" and a body of three line feeds and
// "Velmora <version string>, <system>", so the user writes above the version line.
[[nodiscard]] std::optional<QUrl> shortSupportMail(const QString &versionString, const QString &system);

} // namespace MailtoLink
