#include "settings/mailto_link.h"

#include <QSysInfo>

namespace MailtoLink {

QByteArray percentEncode(const QString &text)
{
    // The default unreserved set of toPercentEncoding is exactly ALPHA, DIGIT and "-._~".
    return QUrl::toPercentEncoding(text);
}

std::optional<QUrl> compose(const QString &address, const QString &subject, const QString &body)
{
    const QByteArray raw = "mailto:" + percentEncode(address).replace("%40", "@") + "?subject=" + percentEncode(subject)
        + "&body=" + percentEncode(body);
    const QUrl url = QUrl::fromEncoded(raw, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString systemDescription()
{
    return QSysInfo::prettyProductName() + QStringLiteral(", Linux ") + QSysInfo::kernelVersion();
}

std::optional<QUrl> formMail(
    const QString &categoryTitle, const QString &message, const QString &system, const QString &shortVersion)
{
    const QString footer = QStringLiteral("\n\n\u2014\n") + system + QStringLiteral(", Velmora ")
        + (shortVersion.isEmpty() ? QStringLiteral("dev") : shortVersion);
    return compose(supportAddress, categoryTitle + QStringLiteral(" - Velmora"), message.trimmed() + footer);
}

std::optional<QUrl> shortSupportMail(const QString &versionString, const QString &system)
{
    return compose(supportAddress, QStringLiteral("Velmora support"),
        QStringLiteral("\n\n\nVelmora ") + versionString + QStringLiteral(", ") + system);
}

} // namespace MailtoLink
