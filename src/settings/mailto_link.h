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

// The longest mail link handed over, encoded. Mail programs and the web mail handlers a desktop
// may send mailto links to do not all take long ones: 2,000 bytes is within what each of them
// takes (the smallest common limit is about 2,048 characters), where a long link is lost whole,
// or cut mid-character by the handler. A program argument could carry 128 KiB at most anyway.
inline constexpr qsizetype maxLinkBytes = 2000;

// The form's mail: the subject "<category title> - Velmora", the trimmed message and a footer
// "\n\n—\n<system>, Velmora <short version>". A message the link cannot carry whole is cut at
// a character, ends in "…", and the footer stays.
[[nodiscard]] std::optional<QUrl> formMail(
    const QString &categoryTitle, const QString &message, const QString &system, const QString &shortVersion);
// How many characters of the trimmed message that mail carries (all of them when it fits).
[[nodiscard]] qsizetype formMailCarries(
    const QString &categoryTitle, const QString &message, const QString &system, const QString &shortVersion);

// The menu's short mail: the subject "Velmora support" and a body of three line feeds and
// "Velmora <version string>, <system>", so the user writes above the version line.
[[nodiscard]] std::optional<QUrl> shortSupportMail(const QString &versionString, const QString &system);

} // namespace MailtoLink
