#pragma once

#include <QString>

#include <optional>

// List prices of a model in USD per million tokens, looked up from a fixed table.
struct AIPricing
{
    struct LongContext
    {
        double input = 0;
        double output = 0;
        double cacheRead = 0;
        friend bool operator==(const LongContext &, const LongContext &) = default;
    };

    double input = 0;
    double output = 0;
    double cacheRead = 0;
    double cacheWrite = 0;
    std::optional<LongContext> longContext;

    friend bool operator==(const AIPricing &, const AIPricing &) = default;

    [[nodiscard]] static AIPricing rates(const QString &model);
    [[nodiscard]] static QString family(const QString &model);
    // Cost in USD of one record of these counts, priced with these rates.
    [[nodiscard]] double cost(
        qint64 inputTokens, qint64 outputTokens, qint64 cacheReadTokens, qint64 cacheWriteTokens) const;
    [[nodiscard]] static double cost(
        const QString &model, qint64 inputTokens, qint64 outputTokens, qint64 cacheReadTokens, qint64 cacheWriteTokens)
    {
        return rates(model).cost(inputTokens, outputTokens, cacheReadTokens, cacheWriteTokens);
    }
};
