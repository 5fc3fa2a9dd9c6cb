#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A JSON document that keeps every number as it was written (beyond 64 bits, -0.0, 1.50), for
// rewriting a file that belongs to someone else. Written back with keys sorted at every level
// and Qt's indented layout, like QJsonDocument::toJson(Indented).
struct ExactJson
{
    enum class Kind { null, boolean, number, string, array, object };

    Kind kind = Kind::null;
    bool boolean = false;
    QByteArray number; // the number's text, as written
    QString string;
    QList<ExactJson> items;
    QList<std::pair<QString, ExactJson>> members; // in file order; a repeated key keeps its last value

    [[nodiscard]] static ExactJson ofString(const QString &text);
    [[nodiscard]] static ExactJson ofInteger(qint64 value);
    [[nodiscard]] static ExactJson emptyObject();
    [[nodiscard]] static ExactJson emptyArray();

    // The parsed document, or nothing when the text is not a JSON object.
    [[nodiscard]] static std::optional<ExactJson> parseObject(const QByteArray &text);
    [[nodiscard]] QByteArray toIndentedJson() const;

    [[nodiscard]] bool isObject() const { return kind == Kind::object; }
    [[nodiscard]] bool isArray() const { return kind == Kind::array; }
    [[nodiscard]] bool isString() const { return kind == Kind::string; }
    // The member's value, or null when absent or when this is no object.
    [[nodiscard]] const ExactJson *member(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const { return member(key) != nullptr; }
    // Replaces the member of that key or adds it.
    void insert(const QString &key, ExactJson value);
    void remove(const QString &key);
};
