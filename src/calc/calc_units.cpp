#include "calc/calc_units.h"

#include "calc/calc_engine.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <cmath>

namespace CalcEngine {
namespace {

using D = Dimension;

// Each row: the symbol shown in results, as unit catalogues write it (SI where there is one), and
// the lower-case keys a user may type. Factors are the international definitions; the volume units
// are US customary (cup 236.5882365 mL) and the calorie is thermochemical (4.184 J).
struct Row
{
    Unit unit;
    std::array<const char16_t *, 5> keys; // unused slots are null
};

const Row kRows[] = {
    {{D::length, u"mm", 0.001}, {u"mm", u"millimeter", u"millimeters", u"millimetre", u"millimetres"}},
    {{D::length, u"cm", 0.01}, {u"cm", u"centimeter", u"centimeters", u"centimetre", u"centimetres"}},
    {{D::length, u"m", 1}, {u"m", u"meter", u"meters", u"metre", u"metres"}},
    {{D::length, u"km", 1000}, {u"km", u"kilometer", u"kilometers", u"kilometre", u"kilometres"}},
    {{D::length, u"in", 0.0254}, {u"in", u"inch", u"inches", u"\""}},
    {{D::length, u"ft", 0.3048}, {u"ft", u"foot", u"feet", u"'"}},
    {{D::length, u"yd", 0.9144}, {u"yd", u"yard", u"yards"}},
    {{D::length, u"mi", 1609.344}, {u"mi", u"mile", u"miles"}},

    {{D::mass, u"mg", 1e-6}, {u"mg", u"milligram", u"milligrams"}},
    {{D::mass, u"g", 0.001}, {u"g", u"gram", u"grams"}},
    {{D::mass, u"kg", 1}, {u"kg", u"kilo", u"kilos", u"kilogram", u"kilograms"}},
    {{D::mass, u"lb", 0.45359237}, {u"lb", u"lbs", u"pound", u"pounds"}},
    {{D::mass, u"oz", 0.028349523125}, {u"oz", u"ounce", u"ounces"}},
    {{D::mass, u"st", 6.35029318}, {u"st", u"stone", u"stones"}},

    // Kelvin is the base.
    {{D::temperature, u"°C", 1, 273.15}, {u"c", u"°c", u"celsius", u"centigrade", u"degc"}},
    {{D::temperature, u"°F", 5.0 / 9.0, 459.67 * 5.0 / 9.0}, {u"f", u"°f", u"fahrenheit", u"degf"}},
    {{D::temperature, u"K", 1}, {u"k", u"kelvin"}},

    // Litres are the base.
    {{D::volume, u"mL", 0.001}, {u"ml", u"milliliter", u"milliliters", u"millilitre", u"millilitres"}},
    {{D::volume, u"L", 1}, {u"l", u"liter", u"liters", u"litre", u"litres"}},
    {{D::volume, u"gal", 3.785411784}, {u"gal", u"gallon", u"gallons"}},
    {{D::volume, u"qt", 0.946352946}, {u"qt", u"quart", u"quarts"}},
    {{D::volume, u"pt", 0.473176473}, {u"pt", u"pint", u"pints"}},
    {{D::volume, u"cup", 0.2365882365}, {u"cup", u"cups"}},
    {{D::volume, u"fl oz", 0.0295735295625}, {u"floz", u"fl-oz", u"fluidounce", u"fluidounces"}},

    // Metres per second are the base; "ms" is metres per second, not milliseconds.
    {{D::speed, u"km/h", 1.0 / 3.6}, {u"kmh", u"km/h", u"kph"}},
    {{D::speed, u"mph", 0.44704}, {u"mph", u"mi/h"}},
    {{D::speed, u"m/s", 1}, {u"ms", u"m/s", u"mps"}},
    {{D::speed, u"kn", 1852.0 / 3600.0}, {u"kn", u"knot", u"knots"}},

    {{D::area, u"m²", 1}, {u"m2", u"m²", u"sqm", u"squaremeters", u"squaremetres"}},
    {{D::area, u"km²", 1e6}, {u"km2", u"km²", u"sqkm"}},
    {{D::area, u"ft²", 0.09290304}, {u"ft2", u"ft²", u"sqft", u"squarefeet"}},
    {{D::area, u"ac", 4046.8564224}, {u"acre", u"acres", u"ac"}},
    {{D::area, u"ha", 10000}, {u"ha", u"hectare", u"hectares"}},

    {{D::duration, u"s", 1}, {u"s", u"sec", u"secs", u"second", u"seconds"}},
    {{D::duration, u"min", 60}, {u"min", u"mins", u"minute", u"minutes"}},
    {{D::duration, u"h", 3600}, {u"h", u"hr", u"hrs", u"hour", u"hours"}},
    {{D::duration, u"d", 86400}, {u"d", u"day", u"days"}},
    {{D::duration, u"wk", 604800}, {u"wk", u"week", u"weeks"}},

    // Bytes are the base; "b" is bytes, not bits. Decimal and binary multiples are distinct.
    {{D::storage, u"B", 1}, {u"b", u"byte", u"bytes"}},
    {{D::storage, u"kB", 1e3}, {u"kb", u"kilobyte", u"kilobytes"}},
    {{D::storage, u"MB", 1e6}, {u"mb", u"megabyte", u"megabytes"}},
    {{D::storage, u"GB", 1e9}, {u"gb", u"gigabyte", u"gigabytes"}},
    {{D::storage, u"TB", 1e12}, {u"tb", u"terabyte", u"terabytes"}},
    {{D::storage, u"KiB", 1024.0}, {u"kib"}},
    {{D::storage, u"MiB", 1048576.0}, {u"mib"}},
    {{D::storage, u"GiB", 1073741824.0}, {u"gib"}},
    {{D::storage, u"TiB", 1099511627776.0}, {u"tib"}},

    {{D::energy, u"J", 1}, {u"j", u"joule", u"joules"}},
    {{D::energy, u"kJ", 1000}, {u"kj", u"kilojoule", u"kilojoules"}},
    {{D::energy, u"cal", 4.184}, {u"cal", u"calorie", u"calories"}},
    {{D::energy, u"kcal", 4184}, {u"kcal", u"kilocalorie", u"kilocalories"}},
    {{D::energy, u"Wh", 3600}, {u"wh", u"watthour", u"watthours"}},
    {{D::energy, u"kWh", 3.6e6}, {u"kwh", u"kilowatthour", u"kilowatthours"}},
};

const QHash<QString, const Unit *> &unitTable()
{
    static const QHash<QString, const Unit *> table = [] {
        QHash<QString, const Unit *> t;
        for (const Row &row : kRows) {
            for (const char16_t *key : row.keys) {
                if (key)
                    t.insert(QString::fromUtf16(key), &row.unit);
            }
        }
        return t;
    }();
    return table;
}

QString symbol(const Unit &u)
{
    return QString::fromUtf16(u.symbol);
}

const QString kConnectors[] = {QStringLiteral("in"), QStringLiteral("to"), QStringLiteral("as")};

bool isConnector(const QString &word)
{
    return word == kConnectors[0] || word == kConnectors[1] || word == kConnectors[2];
}

// Looks the typed word up, then the same word as typed before superscripts were rewritten.
const Unit *lookup(const QString &word, const QString &original)
{
    if (const Unit *u = unitFor(word))
        return u;
    return original.isEmpty() || original == word ? nullptr : unitFor(original);
}

CalcResult unitResult(double amount, const Unit &from, const Unit &to, const QString &fromName, const QString &toName)
{
    if (from.dimension != to.dimension)
        throw CalcError::incompatibleUnits(fromName, toName);
    const double converted = (amount * from.coefficient + from.offset - to.offset) / to.coefficient;
    if (!std::isfinite(converted))
        throw CalcError::notANumber();
    QString detail = format(amount, 6) + u' ' + symbol(from);
    if (from.dimension != Dimension::temperature) {
        const double factor = from.coefficient / to.coefficient;
        detail
            += QStringLiteral(" · 1 ") + symbol(from) + QStringLiteral(" = ") + format(factor, 6) + u' ' + symbol(to);
    }
    return {format(converted, 6) + u' ' + symbol(to), detail, converted, CalcResult::Kind::unit};
}

} // namespace

const Unit *unitFor(const QString &word)
{
    QString key = word;
    key.remove(QLatin1Char(' '));
    key.remove(QLatin1Char('.'));
    return unitTable().value(key, nullptr);
}

std::optional<CalcResult> parseUnit(const QString &normalized, const QString &beforeSuperscripts)
{
    if (!hasConnector(normalized))
        return std::nullopt;
    const QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3)
        return std::nullopt;
    QStringList originals = beforeSuperscripts.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (originals.size() != words.size())
        originals.clear();
    for (qsizetype i = words.size() - 2; i >= 1; --i) {
        if (!isConnector(words[i]))
            continue;
        const QString left = words.mid(0, i).join(QLatin1Char(' '));
        const QString right = words.mid(i + 1).join(QLatin1Char(' '));
        const auto amount = splitAmount(left);
        if (!amount)
            continue;
        QString originalWord;
        QString originalRight;
        if (!originals.isEmpty()) {
            if (const auto o = splitAmount(originals.mid(0, i).join(QLatin1Char(' '))))
                originalWord = o->second;
            originalRight = originals.mid(i + 1).join(QLatin1Char(' '));
        }
        const Unit *from = lookup(amount->second, originalWord);
        const Unit *to = lookup(right, originalRight);
        if (from && to)
            return unitResult(amount->first, *from, *to, amount->second, right);
        if (from)
            throw CalcError::unknownUnit(right);
        if (to)
            throw CalcError::unknownUnit(amount->second);
    }
    return std::nullopt;
}

} // namespace CalcEngine
