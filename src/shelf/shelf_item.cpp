#include "shelf/shelf_item.h"

#include "platform/files/file_bookmark.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>

namespace {
// Dates are seconds since 2001-01-01 00:00:00 UTC.
constexpr double kReferenceEpochSeconds = 978307200.0;

std::optional<QUuid> uuidFrom(const QJsonValue &value)
{
    // Never destroyed: a save that runs while exit() ends the process reads what another copy wrote.
    static const auto *const pattern = new QRegularExpression(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!value.isString() || !pattern->match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}
} // namespace

std::optional<QString> ShelfItem::resolvedPath() const
{
    std::optional<QString> path = FileBookmark::resolve(bookmark);
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    return path;
}

QJsonObject ShelfItem::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("bookmark"), QString::fromLatin1(bookmark.toBase64()));
    o.insert(QStringLiteral("name"), name);
    o.insert(
        QStringLiteral("addedAt"), static_cast<double>(addedAt.toMSecsSinceEpoch()) / 1000.0 - kReferenceEpochSeconds);
    return o;
}

std::optional<ShelfItem> ShelfItem::fromJson(const QJsonObject &o, QString *why)
{
    const auto fail = [why](const char *reason) -> std::optional<ShelfItem> {
        if (why)
            *why = QString::fromLatin1(reason);
        return std::nullopt;
    };
    ShelfItem item;
    const std::optional<QUuid> id = uuidFrom(o.value(QStringLiteral("id")));
    if (!id)
        return fail("has no valid id");
    item.id = *id;
    const QJsonValue bookmark = o.value(QStringLiteral("bookmark"));
    if (!bookmark.isString())
        return fail("has no bookmark");
    const auto decoded
        = QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail("has a bookmark that is not Base64");
    item.bookmark = *decoded;
    const QJsonValue name = o.value(QStringLiteral("name"));
    if (!name.isString())
        return fail("has no name");
    item.name = name.toString();
    const QJsonValue addedAt = o.value(QStringLiteral("addedAt"));
    if (!addedAt.isDouble() || !std::isfinite(addedAt.toDouble()))
        return fail("has no date");
    item.addedAt = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(std::llround((addedAt.toDouble() + kReferenceEpochSeconds) * 1000.0)));
    return item;
}
