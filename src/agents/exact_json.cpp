/*
 * Reads a JSON object into a tree of ExactJson values and writes such a tree back, copying number
 * text without converting it. The simdjson on-demand parser moves through the text once, so read
 * and readObject call each other in document order and use up each value before the next. A
 * failure at any level makes parseObject return nothing, never a partial tree. Strings are decoded
 * on reading and escaped afresh by Qt on writing.
 */
#include "agents/exact_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <simdjson.h>

#include <algorithm>

namespace {

namespace od = simdjson::ondemand;

// Bounds the recursion of read. The outer object is at depth 0 and its members at 1, so a value at
// depth 513 fails the whole parse.
constexpr int kMaxDepth = 512;

// The raw token comes without a check of its grammar, so it is made here. 01, 1. and +1 are
// refused, while -0.0, 1.50 and 1e400 pass and keep their text.
bool validNumber(std::string_view text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?$)"));
    return pattern.match(QLatin1StringView(text.data(), qsizetype(text.size()))).hasMatch();
}

// A raw token can run on through the white space before the next one, as in "12 " ahead of a
// comma. Left in place, it would fail the number check or end up in the stored text.
std::string_view trimmedToken(std::string_view t)
{
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
        t.remove_suffix(1);
    return t;
}

bool read(od::value &value, ExactJson &out, int depth);

bool readObject(od::object &object, ExactJson &out, int depth)
{
    out.kind = ExactJson::Kind::object;
    for (auto result : object) {
        od::field field;
        if (std::move(result).get(field) != simdjson::SUCCESS)
            return false;
        std::string_view key;
        if (field.unescaped_key().get(key) != simdjson::SUCCESS)
            return false;
        ExactJson member;
        if (!read(field.value(), member, depth + 1))
            return false;
        // A repeated key keeps its first place but takes the last value: a:1, b:2, a:3 becomes
        // a:3, b:2.
        out.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), std::move(member));
    }
    return true;
}

bool read(od::value &value, ExactJson &out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    od::json_type type;
    if (value.type().get(type) != simdjson::SUCCESS)
        return false;
    switch (type) {
    case od::json_type::null: {
        bool isNull = false;
        // The type is told from the first character alone, so the whole word still has to be
        // checked.
        if (value.is_null().get(isNull) != simdjson::SUCCESS || !isNull)
            return false;
        out.kind = ExactJson::Kind::null;
        return true;
    }
    case od::json_type::boolean:
        out.kind = ExactJson::Kind::boolean;
        return value.get_bool().get(out.boolean) == simdjson::SUCCESS;
    case od::json_type::number: {
        const std::string_view raw = trimmedToken(value.raw_json_token());
        if (!validNumber(raw))
            return false;
        out.kind = ExactJson::Kind::number;
        out.number = QByteArray(raw.data(), qsizetype(raw.size()));
        return true;
    }
    case od::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text) != simdjson::SUCCESS)
            return false;
        out.kind = ExactJson::Kind::string;
        out.string = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return true;
    }
    case od::json_type::array: {
        od::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS)
            return false;
        out.kind = ExactJson::Kind::array;
        for (auto element : array) {
            od::value v;
            if (std::move(element).get(v) != simdjson::SUCCESS)
                return false;
            ExactJson item;
            if (!read(v, item, depth + 1))
                return false;
            out.items.append(std::move(item));
        }
        return true;
    }
    case od::json_type::object: {
        od::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS)
            return false;
        return readObject(object, out, depth);
    }
    }
    // Reached only for a type without a case above, which counts as a failed read.
    return false;
}

// Qt's escaping of a string, so that text the file had keeps the form Qt gave it before.
QByteArray quoted(const QString &text)
{
    // The string is wrapped in an array of one because QJsonDocument writes only arrays and
    // objects; mid then cuts off the two brackets.
    const QByteArray array = QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// indent counts levels of four spaces. The caller has already placed the cursor, so only inner
// lines and the closing bracket are indented: at level 1 items get 8 spaces and the bracket 4.
void write(const ExactJson &v, QByteArray &out, int indent)
{
    switch (v.kind) {
    case ExactJson::Kind::null:
        out += "null";
        return;
    case ExactJson::Kind::boolean:
        out += v.boolean ? "true" : "false";
        return;
    case ExactJson::Kind::number:
        out += v.number;
        return;
    case ExactJson::Kind::string:
        out += quoted(v.string);
        return;
    case ExactJson::Kind::array: {
        out += "[\n";
        const QByteArray inner(4 * (indent + 1), ' ');
        for (qsizetype i = 0; i < v.items.size(); ++i) {
            out += inner;
            write(v.items[i], out, indent + 1);
            out += i + 1 < v.items.size() ? ",\n" : "\n";
        }
        out += QByteArray(4 * indent, ' ');
        out += ']';
        return;
    }
    case ExactJson::Kind::object: {
        out += "{\n";
        const QByteArray inner(4 * (indent + 1), ' ');
        // Sorting pointers leaves the members in file order and avoids copying whole subtrees. The
        // comparison goes by character code, so B comes before a.
        QList<const std::pair<QString, ExactJson> *> sorted;
        for (const auto &m : v.members)
            sorted.append(&m);
        std::sort(sorted.begin(), sorted.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
        for (qsizetype i = 0; i < sorted.size(); ++i) {
            out += inner;
            out += quoted(sorted[i]->first);
            out += ": ";
            write(sorted[i]->second, out, indent + 1);
            out += i + 1 < sorted.size() ? ",\n" : "\n";
        }
        out += QByteArray(4 * indent, ' ');
        out += '}';
        return;
    }
    }
}

} // namespace

ExactJson ExactJson::ofString(const QString &text)
{
    ExactJson v;
    v.kind = Kind::string;
    v.string = text;
    return v;
}

ExactJson ExactJson::ofInteger(qint64 value)
{
    ExactJson v;
    v.kind = Kind::number;
    v.number = QByteArray::number(value);
    return v;
}

ExactJson ExactJson::emptyObject()
{
    ExactJson v;
    v.kind = Kind::object;
    return v;
}

ExactJson ExactJson::emptyArray()
{
    ExactJson v;
    v.kind = Kind::array;
    return v;
}

std::optional<ExactJson> ExactJson::parseObject(const QByteArray &text)
{
    od::parser parser;
    // simdjson may read a little past the end of its input, so the text is copied with padding.
    // The copy and the parser must outlive doc; the result holds its own copies and can be
    // returned.
    const simdjson::padded_string padded(text.constData(), size_t(text.size()));
    od::document doc;
    if (parser.iterate(padded).get(doc) != simdjson::SUCCESS)
        return std::nullopt;
    od::object object;
    ExactJson out;
    // get_object refuses an array or a plain value at the top level, even when it is valid JSON.
    if (doc.get_object().get(object) != simdjson::SUCCESS || !readObject(object, out, 0))
        return std::nullopt;
    // Nothing may follow the object.
    const char *rest = nullptr;
    // OUT_OF_BOUNDS means that the text is used up. For {} x there is still a location to report,
    // so the parse is refused.
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
        return std::nullopt;
    return out;
}

QByteArray ExactJson::toIndentedJson() const
{
    QByteArray out;
    write(*this, out, 0);
    out += '\n';
    return out;
}

// The pointer leads into members, so don't use it after an insert or remove on the same object.
const ExactJson *ExactJson::member(const QString &key) const
{
    if (kind != Kind::object)
        return nullptr;
    for (const auto &m : members)
        if (m.first == key)
            return &m.second;
    return nullptr;
}

// The kind isn't checked here, and write looks at members only for an object, so begin with
// emptyObject().
void ExactJson::insert(const QString &key, ExactJson value)
{
    for (auto &m : members)
        if (m.first == key) {
            m.second = std::move(value);
            return;
        }
    members.append({key, std::move(value)});
}

void ExactJson::remove(const QString &key)
{
    members.removeIf([&](const auto &m) { return m.first == key; });
}
