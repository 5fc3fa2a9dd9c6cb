#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QJsonDocument;
class QJsonObject;

// Field forms the stores' JSON files share.
namespace StoreJson {

// The canonical 36-character hyphenated form, either case; other spellings are refused.
[[nodiscard]] std::optional<QUuid> uuidFrom(const QJsonValue &value);
// Upper-case hexadecimal, hyphenated, no braces.
[[nodiscard]] QString uuidText(const QUuid &id);
// A number of seconds since the reference date (ReferenceDate); nothing for any other value.
[[nodiscard]] std::optional<QDateTime> dateFrom(const QJsonValue &value);
// Reads a file's list of records, handing each to `record`, which returns why it refuses one
// ("is incomplete") or an empty string. The first refusal fails the whole list, reported in
// *error as "<noun> <index> <why>"; so does a file that is not a JSON list.
[[nodiscard]] bool forEachRecord(const QByteArray &bytes, const QString &noun,
    const std::function<QString(const QJsonObject &)> &record, QString *error);

// How slashes inside strings are written.
enum class Slashes { plain, escaped };
// The document without spaces or line breaks; with escaped slashes every "/" in a string is
// written "\/", as some files have always been written.
[[nodiscard]] QByteArray compact(const QJsonDocument &document, Slashes slashes = Slashes::plain);

} // namespace StoreJson
