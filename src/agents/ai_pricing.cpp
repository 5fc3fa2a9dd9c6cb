#include "agents/ai_pricing.h"

#include <array>

namespace {

struct Row
{
    const char *needle;
    const char *family;
    AIPricing pricing;
};

using LC = AIPricing::LongContext;

// First match wins: specific needles stand before general ones.
const std::array<Row, 25> &table()
{
    static const std::array<Row, 25> rows = {{
        {"fable", "Fable", {10, 50, 0.25, 12.5, {}}},
        {"mythos", "Fable", {10, 50, 0.25, 12.5, {}}},
        {"opus-5", "Opus", {5, 25, 0.5, 6.25, {}}},
        {"opus-4-8", "Opus", {5, 25, 0.5, 6.25, {}}},
        {"opus-4-7", "Opus", {5, 25, 0.5, 6.25, {}}},
        {"opus-4-6", "Opus", {5, 25, 0.5, 6.25, {}}},
        {"opus", "Opus", {15, 75, 1.5, 18.75, {}}},
        {"sonnet-5", "Sonnet", {2, 10, 0.2, 2.5, {}}},
        {"sonnet", "Sonnet", {3, 15, 0.3, 3.75, {}}},
        {"haiku-4-5", "Haiku", {1, 5, 0.1, 1.25, {}}},
        {"haiku", "Haiku", {0.8, 4, 0.08, 1, {}}},
        {"gemini-3.1-flash-lite", "Gemini", {0.25, 1.5, 0.025, 0, {}}},
        {"gemini-3.5-flash-lite", "Gemini", {0.3, 2.5, 0.03, 0, {}}},
        {"gemini-2.5-flash-lite", "Gemini", {0.1, 0.4, 0.01, 0, {}}},
        {"gemini-3.6-flash", "Gemini", {0.75, 3.75, 0.075, 0, {}}},
        {"gemini-3.7-flash", "Gemini", {0.75, 3.75, 0.075, 0, {}}},
        {"gemini-3.8-flash", "Gemini", {0.75, 3.75, 0.075, 0, {}}},
        {"gemini-3.5-flash", "Gemini", {1.5, 9, 0.15, 0, {}}},
        {"gemini-3-flash", "Gemini", {0.5, 3, 0.05, 0, {}}},
        {"gemini-2.5-flash", "Gemini", {0.3, 2.5, 0.03, 0, {}}},
        {"gemini-3.1-pro", "Gemini", {2, 12, 0.2, 0, LC {4, 18, 0.4}}},
        {"gemini-2.5-pro", "Gemini", {1.25, 10, 0.125, 0, LC {2.5, 15, 0.25}}},
        {"gemini", "Gemini", {1.25, 10, 0.125, 0, LC {2.5, 15, 0.25}}},
        {"gpt", "GPT", {0, 0, 0, 0, {}}},
        {"codex", "GPT", {0, 0, 0, 0, {}}},
    }};
    return rows;
}

const Row *lookup(const QString &model)
{
    const QString lower = model.toLower();
    for (const Row &row : table())
        if (lower.contains(QLatin1String(row.needle)))
            return &row;
    return nullptr;
}

constexpr AIPricing kDefault {3, 15, 0.3, 3.75, {}};
constexpr qint64 kLongContextThreshold = 200000;

} // namespace

AIPricing AIPricing::rates(const QString &model)
{
    const Row *row = lookup(model);
    return row ? row->pricing : kDefault;
}

QString AIPricing::family(const QString &model)
{
    const Row *row = lookup(model);
    return row ? QString::fromLatin1(row->family) : QStringLiteral("Model");
}

double AIPricing::cost(qint64 inputTokens, qint64 outputTokens, qint64 cacheReadTokens, qint64 cacheWriteTokens) const
{
    double in = input, out = output, read = cacheRead;
    if (longContext && inputTokens + cacheReadTokens > kLongContextThreshold) {
        in = longContext->input;
        out = longContext->output;
        read = longContext->cacheRead;
    }
    double sum = double(inputTokens) * in;
    sum += double(outputTokens) * out;
    sum += double(cacheReadTokens) * read;
    sum += double(cacheWriteTokens) * cacheWrite;
    return sum / 1000000.0;
}
