#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

// How many units of one currency a unit of another buys, and the short date of the rates.
struct ExchangeRate
{
    double rate = 0;
    QString asOf;
    friend bool operator==(const ExchangeRate &, const ExchangeRate &) = default;
};

// One reply of the exchange-rate service: units of each currency per US dollar.
struct RatesTable
{
    QHash<QString, double> rates;
    QString date; // as sent, "2024-12-05"; may be empty

    // Nothing unless the bytes are a JSON object whose "rates" is an object of numbers.
    [[nodiscard]] static std::optional<RatesTable> parse(const QByteArray &reply);
    // "2024-12-05" -> "5 Dec"; any other text comes back unchanged.
    [[nodiscard]] static QString shortDate(const QString &date);
    // The cross rate through the dollar; nothing for an unlisted code or a source rate <= 0.
    [[nodiscard]] std::optional<ExchangeRate> rate(const QString &from, const QString &to) const;

    // The codes that may be typed directly, beyond the aliases.
    [[nodiscard]] static const QSet<QString> &knownCodes();
};

// Where the engine's currency step gets its rates. The answer may come at once or later,
// always on the caller's thread.
class RateProvider
{
public:
    using Done = std::function<void(std::optional<ExchangeRate>)>;
    virtual ~RateProvider() = default;
    virtual void rate(const QString &from, const QString &to, Done done) = 0;
};

// Rates from a fixed table (the command-line tool, tests), answered at once.
class FixedRateProvider final : public RateProvider
{
public:
    explicit FixedRateProvider(std::optional<RatesTable> table = std::nullopt)
        : m_table(std::move(table))
    { }
    void rate(const QString &from, const QString &to, Done done) override
    {
        done(m_table ? m_table->rate(from, to) : std::nullopt);
    }

private:
    std::optional<RatesTable> m_table;
};
