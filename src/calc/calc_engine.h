#pragma once

#include "calc/calc_result.h"
#include "calc/rates.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <variant>

// Turns one typed line into one CalcResult. Pure: no state between calls, no locale, no I/O.
// The interpretations are tried in a fixed order (currency, units, percent phrases,
// arithmetic) and the first that recognises the text wins, also when it then fails.
namespace CalcEngine {

struct CurrencyQuery
{
    double amount = 0;
    QString from; // upper-case code
    QString to;
    friend bool operator==(const CurrencyQuery &, const CurrencyQuery &) = default;
};

// The exchange rate of a currency query, or nothing when none can be had. May throw.
using RateLookup = std::function<std::optional<ExchangeRate>(const QString &from, const QString &to)>;

// Evaluates the line; nothing for a line that is empty once normalised.
// Without a rate lookup every currency query answers "Rates unavailable right now".
[[nodiscard]] std::optional<CalcResult> evaluate(
    const QString &input, std::optional<double> previous, const RateLookup &rates = {});

// The first half of evaluate(), for callers that fetch rates asynchronously: an empty line
// (monostate), a finished result, or a currency query still waiting for its rate.
using Stage = std::variant<std::monostate, CalcResult, CurrencyQuery>;
[[nodiscard]] Stage begin(const QString &input, std::optional<double> previous);
// The result of a currency query once its rate is known (or known to be missing).
[[nodiscard]] CalcResult currencyResult(const CurrencyQuery &query, const std::optional<ExchangeRate> &rate);

[[nodiscard]] QString normalize(const QString &input);
// Decimal with en-US grouping up to maxFraction digits (half to even), or scientific
// notation with six significant digits outside [1e-6, 1e15).
[[nodiscard]] QString format(double value, int maxFraction);

// The steps, exposed for tests and tools. Steps marked "throws" raise CalcError.
[[nodiscard]] std::optional<CurrencyQuery> parseCurrency(const QString &normalized);
// Whether "in", "to" or "as" stands as a word between two others: every currency and unit
// line holds one, so other lines need not be taken apart into words.
[[nodiscard]] bool hasConnector(const QString &text);
[[nodiscard]] std::optional<std::pair<double, QString>> splitAmount(const QString &text);
[[nodiscard]] std::optional<QString> currencyCode(const QString &word);
// throws. `beforeSuperscripts` is the line normalised with "²" and "³" left alone, so unit
// words like "m²" still match; empty when the line had none.
[[nodiscard]] std::optional<CalcResult> parseUnit(const QString &normalized, const QString &beforeSuperscripts = {});
// throws
[[nodiscard]] std::optional<CalcResult> parsePercentPhrase(const QString &normalized, std::optional<double> previous);
// throws. Evaluates a sub-expression; a trailing percentage is divided by 100.
[[nodiscard]] double number(const QString &text, std::optional<double> previous);

} // namespace CalcEngine
