// Evaluation time per expression over a mixed set of typed lines.

#include "calc/calc_engine.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

const QStringList &mixedSet()
{
    static const QStringList set = {
        QStringLiteral("24*7"),
        QStringLiteral("2+2 ="),
        QStringLiteral("(1+2)(3+4) / 2^3^2"),
        QStringLiteral("sqrt 16 + sin 30 * 2π"),
        QStringLiteral("1,234,567.891 - 0.5e3"),
        QStringLiteral("200 + 10%"),
        QStringLiteral("15%"),
        QStringLiteral("20% of 150"),
        QStringLiteral("25% off 80"),
        QStringLiteral("30 is what percent of 120"),
        QStringLiteral("10 km in mi"),
        QStringLiteral("72 f in c"),
        QStringLiteral("10 square meters in sq ft"),
        QStringLiteral("100 mb in mib"),
        QStringLiteral("100 usd in inr"),
        QStringLiteral("$100 in eur"),
        QStringLiteral("5 pounds in kg"),
        QStringLiteral("1/0"),
        QStringLiteral("2 x 3"),
        QStringLiteral("ans * 2"),
    };
    return set;
}

const RatesTable &rates()
{
    static const RatesTable table
        = *RatesTable::parse(R"({"date":"2024-12-05","rates":{"EUR":0.95,"GBP":0.79,"INR":83.12}})");
    return table;
}

void BM_EvaluateMixed(benchmark::State &state)
{
    const QStringList &set = mixedSet();
    const CalcEngine::RateLookup lookup = [](const QString &f, const QString &t) { return rates().rate(f, t); };
    qsizetype i = 0;
    for (auto _ : state) {
        auto result = CalcEngine::evaluate(set[i], 21.0, lookup);
        benchmark::DoNotOptimize(result);
        i = (i + 1) % set.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EvaluateMixed)->Repetitions(9)->ReportAggregatesOnly(true);

// One line at a time, to see which kind of line costs what.
void BM_EvaluateOne(benchmark::State &state)
{
    const QString &line = mixedSet()[state.range(0)];
    state.SetLabel(line.toStdString());
    const CalcEngine::RateLookup lookup = [](const QString &f, const QString &t) { return rates().rate(f, t); };
    for (auto _ : state) {
        auto result = CalcEngine::evaluate(line, 21.0, lookup);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_EvaluateOne)->DenseRange(0, 19);

void BM_Format(benchmark::State &state)
{
    double v = 1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalcEngine::format(v, 6));
        v += 0.37;
    }
}
BENCHMARK(BM_Format);

} // namespace

BENCHMARK_MAIN();
