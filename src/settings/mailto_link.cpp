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

namespace {

const QString kCutMark = QStringLiteral("\u2026");

QString footerOf(const QString &system, const QString &shortVersion)
{
    return QStringLiteral("\n\n\u2014\n") + system + QStringLiteral(", Velmora ")
        + (shortVersion.isEmpty() ? QStringLiteral("dev") : shortVersion);
}

QString subjectOf(const QString &categoryTitle)
{
    return categoryTitle + QStringLiteral(" - Velmora");
}

// Encoded bytes of one character: 1 for A-Z a-z 0-9 - . _ ~, else 3 per UTF-8 byte.
qsizetype encodedSize(char32_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'
        || c == u'_' || c == u'~')
        return 1;
    const int utf8 = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    return 3 * utf8;
}

// The length of the longest start of text, in whole characters, that encodes into budget bytes;
// only as much of the text is read as the budget reaches.
qsizetype fittingPrefix(QStringView text, qsizetype budget)
{
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        char32_t c = text.at(i).unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        used += encodedSize(c);
        if (used > budget)
            return i;
        i += width;
    }
    return i;
}

// The trimmed message, or as much of it as a link of maxLinkBytes carries.
QStringView carried(QStringView message, const QString &categoryTitle, const QString &footer)
{
    const QStringView trimmed = message.trimmed();
    // The link without the message: every byte of it stays.
    const auto bare = compose(supportAddress, subjectOf(categoryTitle), footer);
    const qsizetype fixed = bare ? bare->toEncoded().size() : 0;
    const qsizetype budget = maxLinkBytes - fixed;
    if (fittingPrefix(trimmed, budget) == trimmed.size())
        return trimmed;
    return trimmed.left(fittingPrefix(trimmed, budget - percentEncode(kCutMark).size()));
}

} // namespace

std::optional<QUrl> formMail(
    const QString &categoryTitle, const QString &message, const QString &system, const QString &shortVersion)
{
    const QString footer = footerOf(system, shortVersion);
    const QStringView trimmed = QStringView(message).trimmed();
    const QStringView kept = carried(message, categoryTitle, footer);
    const QString body = kept.size() == trimmed.size() ? kept.toString() + footer : kept.toString() + kCutMark + footer;
    return compose(supportAddress, subjectOf(categoryTitle), body);
}

qsizetype formMailCarries(
    const QString &categoryTitle, const QString &message, const QString &system, const QString &shortVersion)
{
    return carried(message, categoryTitle, footerOf(system, shortVersion)).size();
}

std::optional<QUrl> shortSupportMail(const QString &versionString, const QString &system)
{
    return compose(supportAddress, QStringLiteral("Velmora support"),
        QStringLiteral("\n\n\nVelmora ") + versionString + QStringLiteral(", ") + system);
}

} // namespace MailtoLink
