/*
 * Turns a shelf item into a JSON object and back, and finds the file its bookmark leads to. Both
 * directions use the same four keys, and reading takes an object whole or refuses it with a
 * reason.
 */
#include "shelf/shelf_item.h"

#include "platform/clock/reference_date.h"
#include "platform/files/file_bookmark.h"
#include "platform/files/store_json.h"

#include <QFileInfo>
#include <QJsonValue>

std::optional<QString> ShelfItem::resolvedPath() const
{
    std::optional<QString> path = FileBookmark::resolve(bookmark);
    // A bookmark can resolve to a path where nothing exists, which counts as not found.
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    return path;
}

QJsonObject ShelfItem::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), StoreJson::uuidText(id));
    o.insert(QStringLiteral("bookmark"), QString::fromLatin1(bookmark.toBase64()));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("addedAt"), ReferenceDate::secondsSince(addedAt));
    return o;
}

std::optional<ShelfItem> ShelfItem::fromJson(const QJsonObject &o, QString *why)
{
    // The reason ends a sentence the caller begins; `why` may be null and stays untouched on
    // success.
    const auto fail = [why](const char *reason) -> std::optional<ShelfItem> {
        if (why)
            *why = QString::fromLatin1(reason);
        return std::nullopt;
    };
    ShelfItem item;
    const std::optional<QUuid> id = StoreJson::uuidFrom(o.value(QStringLiteral("id")));
    if (!id)
        return fail("has no valid id");
    item.id = *id;
    const QJsonValue bookmark = o.value(QStringLiteral("bookmark"));
    if (!bookmark.isString())
        return fail("has no bookmark");
    // Qt skips invalid characters by default, so a damaged "QU!JD" would still decode to "ABC";
    // with this option it is refused. An empty string passes as an empty bookmark.
    const auto decoded
        = QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail("has a bookmark that is not Base64");
    item.bookmark = *decoded;
    const QJsonValue name = o.value(QStringLiteral("name"));
    if (!name.isString())
        return fail("has no name");
    item.name = name.toString();
    // A number beyond the range of dates is no date either.
    const std::optional<QDateTime> date = StoreJson::dateFrom(o.value(QStringLiteral("addedAt")));
    if (!date)
        return fail("has no date");
    item.addedAt = *date;
    return item;
}
