#include "calc/calc_engine.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>
#include <locale.h>

namespace CalcEngine {
namespace {

const QHash<QString, QString> &currencyAliases()
{
    static const QHash<QString, QString> table = [] {
        // 64 aliases, by code.
        static const char16_t *const aliases[][2] = {
            {u"$", u"USD"},
            {u"usd", u"USD"},
            {u"dollar", u"USD"},
            {u"dollars", u"USD"},
            {u"us dollar", u"USD"},
            {u"us dollars", u"USD"},
            {u"bucks", u"USD"},
            {u"€", u"EUR"},
            {u"eur", u"EUR"},
            {u"euro", u"EUR"},
            {u"euros", u"EUR"},
            {u"£", u"GBP"},
            {u"gbp", u"GBP"},
            {u"pound", u"GBP"},
            {u"pounds", u"GBP"},
            {u"quid", u"GBP"},
            {u"sterling", u"GBP"},
            {u"₹", u"INR"},
            {u"inr", u"INR"},
            {u"rupee", u"INR"},
            {u"rupees", u"INR"},
            {u"rs", u"INR"},
            {u"rs.", u"INR"},
            {u"¥", u"JPY"},
            {u"jpy", u"JPY"},
            {u"yen", u"JPY"},
            {u"aud", u"AUD"},
            {u"cad", u"CAD"},
            {u"chf", u"CHF"},
            {u"francs", u"CHF"},
            {u"cny", u"CNY"},
            {u"yuan", u"CNY"},
            {u"rmb", u"CNY"},
            {u"sgd", u"SGD"},
            {u"hkd", u"HKD"},
            {u"nzd", u"NZD"},
            {u"sek", u"SEK"},
            {u"nok", u"NOK"},
            {u"dkk", u"DKK"},
            {u"zar", u"ZAR"},
            {u"rand", u"ZAR"},
            {u"krw", u"KRW"},
            {u"won", u"KRW"},
            {u"try", u"TRY"},
            {u"lira", u"TRY"},
            {u"pln", u"PLN"},
            {u"zloty", u"PLN"},
            {u"czk", u"CZK"},
            {u"huf", u"HUF"},
            {u"mxn", u"MXN"},
            {u"pesos", u"MXN"},
            {u"brl", u"BRL"},
            {u"real", u"BRL"},
            {u"reais", u"BRL"},
            {u"thb", u"THB"},
            {u"baht", u"THB"},
            {u"idr", u"IDR"},
            {u"rupiah", u"IDR"},
            {u"myr", u"MYR"},
            {u"ringgit", u"MYR"},
            {u"php", u"PHP"},
            {u"ils", u"ILS"},
            {u"shekel", u"ILS"},
            {u"shekels", u"ILS"},
        };
        QHash<QString, QString> t;
        for (const auto &pair : aliases)
            t.insert(QString::fromUtf16(pair[0]), QString::fromUtf16(pair[1]));
        return t;
    }();
    return table;
}

bool isConnector(const QString &word)
{
    return word == u"in" || word == u"to" || word == u"as";
}

QString trimBlanks(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    return text.mid(b, e - b);
}

} // namespace

std::optional<std::pair<double, QString>> splitAmount(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*([$€£₹¥]?)\\s*(-?[0-9][0-9,]*\\.?[0-9]*(?:e-?[0-9]+)?)\\s*(.*)$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString digits = match.captured(2);
    digits.remove(QLatin1Char(','));
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray bytes = digits.toLatin1();
    char *end = nullptr;
    const double amount = strtod_l(bytes.constData(), &end, cLocale);
    if (bytes.isEmpty() || end != bytes.constData() + bytes.size())
        return std::nullopt;
    const QString symbol = match.captured(1);
    const QString word = symbol.isEmpty() ? trimBlanks(match.captured(3)) : symbol;
    if (word.isEmpty())
        return std::nullopt;
    return std::pair {amount, word};
}

std::optional<QString> currencyCode(const QString &word)
{
    const QString w = trimBlanks(word);
    const auto alias = currencyAliases().constFind(w);
    if (alias != currencyAliases().constEnd())
        return *alias;
    const QString upper = w.toUpper();
    if (upper.size() == 3 && RatesTable::knownCodes().contains(upper))
        return upper;
    return std::nullopt;
}

bool hasConnector(const QString &text)
{
    const QStringView view(text);
    for (qsizetype i = view.indexOf(u' '); i >= 0 && i + 3 < view.size(); i = view.indexOf(u' ', i + 1)) {
        if (view[i + 3] != u' ')
            continue;
        const QStringView word = view.mid(i + 1, 2);
        if (word == u"in" || word == u"to" || word == u"as")
            return true;
    }
    return false;
}

std::optional<CurrencyQuery> parseCurrency(const QString &normalized)
{
    if (!hasConnector(normalized))
        return std::nullopt;
    const QStringList words = normalized.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3)
        return std::nullopt;
    for (qsizetype i = words.size() - 2; i >= 1; --i) {
        if (!isConnector(words[i]))
            continue;
        const auto to = currencyCode(words.mid(i + 1).join(QLatin1Char(' ')));
        if (!to)
            continue;
        const auto amount = splitAmount(words.mid(0, i).join(QLatin1Char(' ')));
        if (!amount)
            continue;
        const auto from = currencyCode(amount->second);
        if (!from)
            continue;
        return CurrencyQuery {amount->first, *from, *to};
    }
    return std::nullopt;
}

} // namespace CalcEngine
