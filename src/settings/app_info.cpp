#include "settings/app_info.h"

#include <QRegularExpression>

#include <optional>

namespace AppInfo {

QString shortVersion()
{
    return QStringLiteral(VELMORA_SHORT_VERSION);
}

QString buildText()
{
    return QStringLiteral(VELMORA_BUILD_NUMBER);
}

qint64 currentBuild()
{
    return parseBuild(buildText()).value_or(0);
}

bool isAdHocBuild()
{
    return VELMORA_AD_HOC_BUILD;
}

QString configuredFeedUrl()
{
    return QStringLiteral(VELMORA_UPDATE_FEED_URL);
}

QUrl downloadUrl()
{
    return QUrl(QStringLiteral("https://velmora.app/download"));
}

QUrl changelogUrl()
{
    return QUrl(QStringLiteral("https://velmora.app/changelog"));
}

std::optional<qint64> parseBuild(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = QStringView(text).mid(text.startsWith(u'+') ? 1 : 0).toLongLong(&ok, 10);
    if (!ok) // out of range
        return std::nullopt;
    return value;
}

} // namespace AppInfo
