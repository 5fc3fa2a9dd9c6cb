#include "calc/calc_engine.h"

#include "calc/calc_parser.h"

#include <QRegularExpression>

#include <cmath>
#include <exception>

QString CalcError::message() const
{
    switch (m_code) {
    case Code::unexpected:
        return QStringLiteral("Unexpected '") + m_first + u'\'';
    case Code::unknownIdentifier:
        return QStringLiteral("Unknown '") + m_first + u'\'';
    case Code::unknownUnit:
        return QStringLiteral("Unknown unit '") + m_first + u'\'';
    case Code::incompatibleUnits:
        return QStringLiteral("Can't convert ") + m_first + QStringLiteral(" to ") + m_second;
    case Code::unbalancedParentheses:
        return QStringLiteral("Unbalanced parentheses");
    case Code::divisionByZero:
        return QStringLiteral("Division by zero");
    case Code::notANumber:
        return QStringLiteral("Not a number");
    case Code::tooDeep:
        return CalcTexts::couldNotWorkItOut;
    }
    return {};
}

namespace CalcEngine {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString normalizeImpl(const QString &input, bool rewriteSuperscripts)
{
    QString s = input.trimmed().toLower();
    // Most lines are plain ASCII: the symbol rewrites below need not look through them.
    if (!isAscii(s)) {
        s.replace(u'×', u'*');
        s.replace(u'÷', u'/');
        s.replace(QChar(0x2212), u'-');
        s.replace(QChar(0x2013), u'-');
        s.replace(QChar(0x2014), u'-');
        s.replace(QStringLiteral("√"), QStringLiteral("sqrt "));
        s.replace(QStringLiteral("π"), QStringLiteral("pi"));
        if (rewriteSuperscripts) {
            s.replace(QStringLiteral("²"), QStringLiteral("^2"));
            s.replace(QStringLiteral("³"), QStringLiteral("^3"));
        }
        s.replace(QStringLiteral("→"), QStringLiteral(" in "));
    }
    s.replace(QStringLiteral("=>"), QStringLiteral(" in "));
    // Trailing "=" signs and the blanks between them go in one pass from the end.
    qsizetype end = s.size();
    while (end > 0 && (s[end - 1] == u'=' || isBlank(s[end - 1])))
        --end;
    if (end < s.size()) {
        qsizetype b = 0;
        while (b < end && isBlank(s[b]))
            ++b;
        s = s.mid(b, end - b);
    }
    // Runs of white space become one blank, written in place.
    QChar *out = s.data();
    const QChar *const stop = out + s.size();
    QChar *to = out;
    bool inSpace = false;
    for (const QChar *from = out; from != stop; ++from) {
        if (from->isSpace()) {
            inSpace = true;
            continue;
        }
        if (inSpace)
            *to++ = u' ';
        inSpace = false;
        *to++ = *from;
    }
    if (inSpace)
        *to++ = u' ';
    s.truncate(to - out);
    return s;
}

void requireFinite(double value)
{
    if (!std::isfinite(value))
        throw CalcError::notANumber();
}

CalcResult arithmetic(const QString &s, std::optional<double> previous)
{
    const QList<Token> tokens = Tokenizer::tokenize(s);
    const Parser::Value v = Parser(tokens, previous).parseAll();
    if (v.isPercent) {
        const double value = v.number / 100.0;
        requireFinite(value);
        return {
            format(value, 6), format(v.number, 6) + QStringLiteral("% as a fraction"), value, CalcResult::Kind::number};
    }
    requireFinite(v.number);
    return {format(v.number, 6), std::nullopt, v.number, CalcResult::Kind::number};
}

} // namespace

QString normalize(const QString &input)
{
    return normalizeImpl(input, true);
}

double number(const QString &text, std::optional<double> previous)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    const QList<Token> tokens = Tokenizer::tokenize(text.mid(b, e - b));
    return Parser(tokens, previous).parseAll().effective();
}

std::optional<CalcResult> parsePercentPhrase(const QString &normalized, std::optional<double> previous)
{
    static const QRegularExpression asPercentOf(
        QStringLiteral("^(.+?)\\s+(?:as|is)\\s+(?:what\\s+)?(?:%|percent(?:age)?)\\s+of\\s+(.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression percentOf(
        QStringLiteral("^(.+?)\\s*%\\s+of\\s+(.+)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression percentOff(
        QStringLiteral("^(.+?)\\s*%\\s+off\\s+(.+)$"), QRegularExpression::CaseInsensitiveOption);
    // Every phrase holds "of" ("off" too) and a percent sign or the word: other lines skip the
    // patterns, which cost more than the arithmetic itself.
    if (!normalized.contains(u'f', Qt::CaseInsensitive)
        || !normalized.contains(QLatin1StringView("of"), Qt::CaseInsensitive)
        || !(normalized.contains(u'%') || normalized.contains(QLatin1StringView("percent"), Qt::CaseInsensitive)))
        return std::nullopt;
    const QRegularExpression *patterns[] = {&asPercentOf, &percentOf, &percentOff};
    for (int which = 0; which < 3; ++which) {
        const auto match = patterns[which]->match(normalized);
        if (!match.hasMatch() || match.lastCapturedIndex() != 2)
            continue;
        const double a = number(match.captured(1), previous);
        const double b = number(match.captured(2), previous);
        if (which == 0) {
            if (b == 0)
                throw CalcError::divisionByZero();
            const double value = a / b * 100.0;
            requireFinite(value);
            return CalcResult {format(value, 6) + u'%', format(a, 6) + QStringLiteral(" of ") + format(b, 6), value,
                CalcResult::Kind::percent};
        }
        if (which == 1) {
            const double value = a / 100.0 * b;
            requireFinite(value);
            return CalcResult {format(value, 6), format(a, 6) + QStringLiteral("% of ") + format(b, 6), value,
                CalcResult::Kind::number};
        }
        const double value = (1 - a / 100.0) * b;
        requireFinite(value);
        return CalcResult {format(value, 6),
            format(b, 6) + QStringLiteral(" with ") + format(a, 6) + QStringLiteral("% off · saves ")
                + format(b - value, 6),
            value, CalcResult::Kind::number};
    }
    return std::nullopt;
}

Stage begin(const QString &input, std::optional<double> previous)
{
    const QString s = normalize(input);
    if (s.isEmpty())
        return std::monostate {};
    try {
        if (auto query = parseCurrency(s))
            return *query;
        // Unit keys such as "m²" are looked up as typed as well, since normalising made them "m^2".
        const bool hasSuperscripts = input.contains(u'²') || input.contains(u'³');
        if (auto r = parseUnit(s, hasSuperscripts ? normalizeImpl(input, false) : QString()))
            return *r;
        if (auto r = parsePercentPhrase(s, previous))
            return *r;
        return arithmetic(s, previous);
    } catch (const CalcError &e) {
        return CalcResult::error(e.message());
    } catch (const std::exception &) {
        return CalcResult::error(CalcTexts::couldNotWorkItOut);
    }
}

CalcResult currencyResult(const CurrencyQuery &query, const std::optional<ExchangeRate> &rate)
{
    if (!rate)
        return CalcResult::error(CalcTexts::ratesUnavailable);
    const double value = query.amount * rate->rate;
    if (!std::isfinite(value) || !std::isfinite(rate->rate))
        return CalcResult::error(CalcError::notANumber().message());
    return {format(value, 2) + u' ' + query.to,
        QStringLiteral("1 ") + query.from + QStringLiteral(" = ") + format(rate->rate, 4) + u' ' + query.to
            + QStringLiteral(" · ECB, ") + rate->asOf,
        value, CalcResult::Kind::currency};
}

std::optional<CalcResult> evaluate(const QString &input, std::optional<double> previous, const RateLookup &rates)
{
    Stage stage = begin(input, previous);
    if (std::holds_alternative<std::monostate>(stage))
        return std::nullopt;
    if (auto *result = std::get_if<CalcResult>(&stage))
        return std::move(*result);
    const auto &query = std::get<CurrencyQuery>(stage);
    try {
        return currencyResult(query, rates ? rates(query.from, query.to) : std::nullopt);
    } catch (const std::exception &) {
        return CalcResult::error(CalcTexts::couldNotWorkItOut);
    }
}

} // namespace CalcEngine
