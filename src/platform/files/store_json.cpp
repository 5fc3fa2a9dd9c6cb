/*
 * Converts single JSON values to and from ids and dates, and walks a file's list of records.
 * Values of the wrong form come back as nothing, so a record callback can turn them into a
 * refusal, which ends the walk.
 */
#include "platform/files/store_json.h"

#include "platform/clock/reference_date.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace StoreJson {

std::optional<QUuid> uuidFrom(const QJsonValue &value)
{
    // Never destroyed: a save that runs while exit() ends the process reads what another copy wrote.
    static const auto *const pattern = new QRegularExpression(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    // Checked first because QUuid::fromString also takes other spellings, such as one in braces.
    if (!value.isString() || !pattern->match(value.toString()).hasMatch())
        return std::nullopt;
    return QUuid::fromString(value.toString());
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QDateTime> dateFrom(const QJsonValue &value)
{
    // A number inside a string, such as "12", is refused too.
    if (!value.isDouble())
        return std::nullopt;
    return ReferenceDate::dateAt(value.toDouble());
}

// Records before a refused one have already been handed over, so on false the caller must discard
// what it gathered. An empty list succeeds without a call, and *error is written only on failure.
bool forEachRecord(const QByteArray &bytes, const QString &noun,
    const std::function<QString(const QJsonObject &)> &record, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    if (!doc.isArray())
        return fail(QStringLiteral("not a list"));
    const QJsonArray array = doc.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // An element that is not an object never reaches record. With noun "task", a bare 7 as
        // third element gives "task 2 is incomplete", as the index starts at 0.
        const QString refused
            = array.at(i).isObject() ? record(array.at(i).toObject()) : QStringLiteral("is incomplete");
        if (!refused.isEmpty())
            return fail(QStringLiteral("%1 %2 %3").arg(noun).arg(i).arg(refused));
    }
    return true;
}

QByteArray compact(const QJsonDocument &document, Slashes slashes)
{
    // Qt writes slashes plain, so escaping afterwards turns "a/b" into "a\/b", which parses back
    // to the same text.
    QByteArray bytes = document.toJson(QJsonDocument::Compact);
    // Outside strings JSON has no slash, so every one is inside a string.
    if (slashes == Slashes::escaped)
        bytes.replace("/", "\\/");
    return bytes;
}

} // namespace StoreJson
