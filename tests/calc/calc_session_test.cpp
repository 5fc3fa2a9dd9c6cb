#include "calc/calc_session.h"
#include "calc/rates.h"
#include "platform/clock/manual_clock.h"
#include "platform/defaults/memory_defaults_store.h"

#include <gtest/gtest.h>

namespace {

// Rates that answer only when the test says so, like a slow network.
class DeferredRates final : public RateProvider
{
public:
    void rate(const QString &from, const QString &to, Done done) override
    {
        pending.append([from, to, done = std::move(done)] {
            done(from == u"USD" && to == u"INR" ? std::optional(ExchangeRate {83.12, QStringLiteral("5 Dec")})
                                                : std::nullopt);
        });
    }
    void answerAll()
    {
        const auto calls = std::exchange(pending, {});
        for (const auto &call : calls)
            call();
    }
    QList<std::function<void()>> pending;
};

class CalcSessionTest : public ::testing::Test
{
protected:
    void type(const QString &text)
    {
        session.setInput(text);
        clock.advance(CalcSession::debounceMs);
    }

    MemoryDefaultsStore defaults;
    DeferredRates rates;
    ManualClock clock;
    CalcSession session {defaults, rates, clock};
};

TEST_F(CalcSessionTest, StartsWithTheHintAndNoAnswer)
{
    EXPECT_EQ(session.resultText(), QString());
    EXPECT_EQ(session.detailText(), CalcSession::hint);
    EXPECT_EQ(session.answerText(), QString());
    EXPECT_TRUE(session.history().isEmpty());
}

TEST_F(CalcSessionTest, EvaluatesOnlyAfterTheTypingPauses)
{
    int changes = 0;
    QObject::connect(&session, &CalcSession::resultChanged, [&changes] { ++changes; });
    session.setInput(QStringLiteral("2+"));
    clock.advance(100);
    EXPECT_EQ(session.resultText(), QStringLiteral("…"));
    session.setInput(QStringLiteral("2+2"));
    clock.advance(100);
    EXPECT_FALSE(session.result());
    EXPECT_TRUE(session.isWaiting());
    clock.advance(20);
    ASSERT_TRUE(session.result());
    EXPECT_EQ(session.resultText(), QStringLiteral("4"));
    EXPECT_EQ(changes, 1) << "2+ was never evaluated";

    // The old answer stays on screen until the new one arrives.
    session.setInput(QStringLiteral("2+3"));
    clock.advance(60);
    EXPECT_EQ(session.resultText(), QStringLiteral("4"));
    clock.advance(60);
    EXPECT_EQ(session.resultText(), QStringLiteral("5"));
}

TEST_F(CalcSessionTest, AStaleAnswerNeverOverwritesANewerOne)
{
    type(QStringLiteral("100 usd in inr"));
    ASSERT_EQ(rates.pending.size(), 1);
    EXPECT_EQ(session.resultText(), QStringLiteral("…"));
    EXPECT_TRUE(session.isWaiting());
    type(QStringLiteral("6*7"));
    EXPECT_EQ(session.resultText(), QStringLiteral("42"));
    rates.answerAll();
    EXPECT_EQ(session.resultText(), QStringLiteral("42"));

    type(QStringLiteral("100 usd in inr"));
    rates.answerAll();
    EXPECT_EQ(session.resultText(), QStringLiteral("8,312 INR"));
    EXPECT_EQ(session.detailText(), QStringLiteral("1 USD = 83.12 INR · ECB, 5 Dec"));
}

TEST_F(CalcSessionTest, LeavingThePageDropsThePendingEvaluation)
{
    session.setInput(QStringLiteral("1+1"));
    session.cancelPending();
    clock.advance(500);
    EXPECT_FALSE(session.result());
}

TEST_F(CalcSessionTest, KeepingAResultTrimsStoresAndOffersItAsAns)
{
    session.setInput(QStringLiteral("  24*7  "));
    session.commit();
    ASSERT_EQ(session.history().size(), 1);
    EXPECT_EQ(session.history()[0].expression, QStringLiteral("24*7"));
    EXPECT_EQ(session.history()[0].display, QStringLiteral("168"));
    EXPECT_EQ(session.input(), QString());
    EXPECT_FALSE(session.result());
    EXPECT_EQ(session.resultText(), QString());
    EXPECT_EQ(session.detailText(), CalcSession::hint);
    EXPECT_EQ(session.answerText(), QStringLiteral("ans = 168"));
    EXPECT_TRUE(defaults.value(QStringLiteral("calcHistory")).toString().contains(QLatin1String("24*7")));

    type(QStringLiteral("ans / 2"));
    EXPECT_EQ(session.resultText(), QStringLiteral("84"));
}

TEST_F(CalcSessionTest, ErrorsAndBlankLinesAreNotKept)
{
    type(QStringLiteral("1/0"));
    session.commit();
    EXPECT_EQ(session.resultText(), QStringLiteral("Division by zero"));
    EXPECT_EQ(session.detailText(), QStringLiteral("Division by zero"));
    EXPECT_EQ(session.input(), QStringLiteral("1/0"));
    EXPECT_TRUE(session.history().isEmpty());
    EXPECT_FALSE(session.previous());

    // Only blanks: no result line, a blank caption (not the hint), and Return keeps nothing.
    type(QStringLiteral("   "));
    EXPECT_EQ(session.resultText(), QString());
    EXPECT_EQ(session.detailText(), QStringLiteral(" "));
    session.commit();
    EXPECT_TRUE(session.history().isEmpty());
    EXPECT_FALSE(defaults.contains(QStringLiteral("calcHistory")));
}

TEST_F(CalcSessionTest, AKeepThatFinishesAfterNewTypingLeavesTheNewLineAlone)
{
    session.setInput(QStringLiteral("100 usd in inr"));
    session.commit();
    ASSERT_EQ(rates.pending.size(), 1);
    type(QStringLiteral("5+5"));
    EXPECT_EQ(session.resultText(), QStringLiteral("10"));
    rates.answerAll();
    ASSERT_EQ(session.history().size(), 1);
    EXPECT_EQ(session.history()[0].display, QStringLiteral("8,312 INR"));
    EXPECT_EQ(session.previous(), 8312.0);
    EXPECT_EQ(session.input(), QStringLiteral("5+5"));
    EXPECT_EQ(session.resultText(), QStringLiteral("10"));

    // A keep still on screen when its answer comes clears the field as usual.
    session.setInput(QStringLiteral("100 usd in inr"));
    session.commit();
    rates.answerAll();
    EXPECT_EQ(session.input(), QString());
    EXPECT_EQ(session.history().size(), 2);
}

TEST_F(CalcSessionTest, ACurrencyKeepWithoutRatesShowsTheError)
{
    session.setInput(QStringLiteral("100 usd in bgn"));
    session.commit();
    rates.answerAll();
    EXPECT_EQ(session.resultText(), QStringLiteral("Rates unavailable right now"));
    EXPECT_TRUE(session.history().isEmpty());
}

TEST_F(CalcSessionTest, ClearingTheHistoryKeepsAns)
{
    session.setInput(QStringLiteral("2*3"));
    session.commit();
    session.clearHistory();
    EXPECT_TRUE(session.history().isEmpty());
    EXPECT_EQ(defaults.value(QStringLiteral("calcHistory")).toString(), QStringLiteral("[]"));
    EXPECT_EQ(session.answerText(), QStringLiteral("ans = 6"));
}

} // namespace
