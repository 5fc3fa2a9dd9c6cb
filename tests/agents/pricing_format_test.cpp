#include "agents/ai_format.h"
#include "agents/ai_pricing.h"
#include "agents/log_text.h"

#include <gtest/gtest.h>

struct PricingCase
{
    const char *model;
    double input, output, cacheRead, cacheWrite;
    const char *family;
};

TEST(AIPricing, FirstMatchingRowOfTheTableWins)
{
    const PricingCase cases[] = {
        {"claude-opus-4-5", 15, 75, 1.5, 18.75, "Opus"},
        {"claude-opus-4-6", 5, 25, 0.5, 6.25, "Opus"},
        {"Claude-Sonnet-4-5", 3, 15, 0.3, 3.75, "Sonnet"},
        {"claude-sonnet-5", 2, 10, 0.2, 2.5, "Sonnet"},
        {"claude-haiku-4-5", 1, 5, 0.1, 1.25, "Haiku"},
        {"claude-3-5-haiku", 0.8, 4, 0.08, 1, "Haiku"},
        {"gemini-2.5-flash-lite", 0.1, 0.4, 0.01, 0, "Gemini"},
        {"gemini-3.5-flash-lite", 0.3, 2.5, 0.03, 0, "Gemini"},
        {"gemini-3.5-flash", 1.5, 9, 0.15, 0, "Gemini"},
        {"gemini-exp-1206", 1.25, 10, 0.125, 0, "Gemini"},
        {"gpt-5-codex", 0, 0, 0, 0, "GPT"},
        {"codex-mini-latest", 0, 0, 0, 0, "GPT"},
        {"fable-1", 10, 50, 0.25, 12.5, "Fable"},
        {"", 3, 15, 0.3, 3.75, "Model"},
        {"mistral-large", 3, 15, 0.3, 3.75, "Model"},
    };
    for (const auto &c : cases) {
        const AIPricing p = AIPricing::rates(QString::fromLatin1(c.model));
        EXPECT_DOUBLE_EQ(p.input, c.input) << c.model;
        EXPECT_DOUBLE_EQ(p.output, c.output) << c.model;
        EXPECT_DOUBLE_EQ(p.cacheRead, c.cacheRead) << c.model;
        EXPECT_DOUBLE_EQ(p.cacheWrite, c.cacheWrite) << c.model;
        EXPECT_EQ(AIPricing::family(QString::fromLatin1(c.model)), QString::fromLatin1(c.family)) << c.model;
    }
    EXPECT_TRUE(AIPricing::rates(QStringLiteral("gemini-exp-1206")).longContext.has_value());
}

TEST(AIPricing, LongContextRatesAboveTwoHundredThousandInputTokens)
{
    const QString pro = QStringLiteral("gemini-2.5-pro");
    // 210,000 input + cache read: long rates 2.5 / 15 / 0.25, cache write stays at the base 0.
    EXPECT_DOUBLE_EQ(AIPricing::cost(pro, 150000, 1000, 60000, 500), (150000 * 2.5 + 1000 * 15 + 60000 * 0.25) / 1e6);
    // Exactly 200,000 is priced at the base rates.
    EXPECT_DOUBLE_EQ(AIPricing::cost(pro, 150000, 1000, 50000, 0), (150000 * 1.25 + 1000 * 10 + 50000 * 0.125) / 1e6);
    EXPECT_DOUBLE_EQ(AIPricing::cost(QStringLiteral("unknown"), 1000000, 0, 0, 0), 3.0);
    EXPECT_DOUBLE_EQ(AIPricing::cost(QStringLiteral("gpt-5"), 5000000, 100000, 100, 0), 0.0);
}

TEST(AIFormat, TokensDurationsRemainingAndCost)
{
    const std::pair<qint64, const char *> tokens[] = {{0, "0"}, {999, "999"}, {1000, "1.0k"}, {12345, "12.3k"},
        {999950, "1000.0k"}, {1000000, "1.00M"}, {2360000, "2.36M"}, {1000000000, "1.00B"}, {-5, "-5"}};
    for (const auto &[n, text] : tokens)
        EXPECT_EQ(AIFormat::tokens(n), QLatin1String(text)) << n;
    const std::pair<double, const char *> durations[] = {{59.9, "0m 59s"}, {7, "0m 07s"}, {3599, "59m 59s"},
        {3600, "1h 00m"}, {93900, "26h 05m"}, {-10, "0m 00s"}, {std::nan(""), "0m 00s"}};
    for (const auto &[s, text] : durations)
        EXPECT_EQ(AIFormat::duration(s), QLatin1String(text)) << s;
    const std::pair<double, const char *> remaining[]
        = {{59, "0m"}, {3540, "59m"}, {3600, "1h 0m"}, {14700, "4h 5m"}, {18000, "5h 0m"}, {-1, "0m"}};
    for (const auto &[s, text] : remaining)
        EXPECT_EQ(AIFormat::remaining(s), QLatin1String(text)) << s;
    const std::pair<double, const char *> costs[]
        = {{0, "$0"}, {-2, "$0"}, {0.004, "<$0.01"}, {0.01, "$0.01"}, {61.4, "$61.40"}};
    for (const auto &[c, text] : costs)
        EXPECT_EQ(AIFormat::cost(c), QLatin1String(text)) << c;
}

TEST(LogText, TimestampsNeedAZoneAndMayCarryFractions)
{
    EXPECT_EQ(LogText::parseTimestamp("2025-06-02T09:14:09.100Z"), 1748855649100);
    EXPECT_EQ(LogText::parseTimestamp("2025-06-02T11:14:09+02:00"), 1748855649000);
    EXPECT_EQ(LogText::parseTimestamp("2025-06-02T09:14:09.123456Z"), 1748855649123);
    for (const char *bad : {"2025-06-02T09:14:09", "2025-06-02 09:14:09Z", "2025-02-30T09:14:09Z", "1748855649",
             "2025-06-02T09:14:09.Z", "", "2025-06-02T09:14:09Zjunk"})
        EXPECT_FALSE(LogText::parseTimestamp(bad).has_value()) << bad;
}

TEST(LogText, SingleLineKeepsNinetyCharactersAtMost)
{
    EXPECT_EQ(LogText::singleLine(QStringLiteral("  two\nlines \n")), QStringLiteral("two lines"));
    const QString ninety(90, QLatin1Char('a'));
    EXPECT_EQ(LogText::singleLine(ninety), ninety);
    const QString cut = LogText::singleLine(QString(91, QLatin1Char('b')));
    EXPECT_EQ(cut, QString(89, QLatin1Char('b')) + QChar(0x2026));
    // Characters are user-perceived: a flag of two code points counts once.
    const QString flag = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    QString flags;
    for (int i = 0; i < 90; ++i)
        flags += flag;
    EXPECT_EQ(LogText::singleLine(flags), flags);
}
