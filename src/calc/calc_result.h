#pragma once

#include <QString>

#include <optional>

// The calculator's one answer type: what the result line shows, an optional explanation,
// the number behind it and what produced it.
struct CalcResult
{
    enum class Kind { number, percent, unit, currency, error };

    QString display;
    std::optional<QString> detail;
    std::optional<double> value;
    Kind kind = Kind::number;

    [[nodiscard]] static CalcResult error(const QString &message)
    {
        return {message, std::nullopt, std::nullopt, Kind::error};
    }
    [[nodiscard]] bool isError() const { return kind == Kind::error; }
    friend bool operator==(const CalcResult &, const CalcResult &) = default;
};

// A failure of the parser or of a conversion. Thrown inside the engine and turned into an
// error result before evaluate() returns, so callers never see it.
class CalcError
{
public:
    enum class Code {
        unexpected,
        unknownIdentifier,
        unknownUnit,
        incompatibleUnits,
        unbalancedParentheses,
        divisionByZero,
        notANumber,
        tooDeep
    };

    [[nodiscard]] static CalcError unexpected(const QString &text) { return {Code::unexpected, text}; }
    [[nodiscard]] static CalcError unknownIdentifier(const QString &name) { return {Code::unknownIdentifier, name}; }
    [[nodiscard]] static CalcError unknownUnit(const QString &word) { return {Code::unknownUnit, word}; }
    [[nodiscard]] static CalcError incompatibleUnits(const QString &from, const QString &to)
    {
        return {Code::incompatibleUnits, from, to};
    }
    [[nodiscard]] static CalcError unbalancedParentheses() { return {Code::unbalancedParentheses}; }
    [[nodiscard]] static CalcError divisionByZero() { return {Code::divisionByZero}; }
    [[nodiscard]] static CalcError notANumber() { return {Code::notANumber}; }
    [[nodiscard]] static CalcError tooDeep() { return {Code::tooDeep}; }

    [[nodiscard]] Code code() const { return m_code; }
    [[nodiscard]] QString message() const;

private:
    CalcError(Code code, QString first = {}, QString second = {})
        : m_code(code)
        , m_first(std::move(first))
        , m_second(std::move(second))
    { }

    Code m_code;
    QString m_first;
    QString m_second;
};

namespace CalcTexts {
inline const QString couldNotWorkItOut = QStringLiteral("Couldn't work that out");
inline const QString ratesUnavailable = QStringLiteral("Rates unavailable right now");
} // namespace CalcTexts
