// Calculator input: any text the input field takes (up to 32,767 characters) is evaluated, with
// and without a previous answer, against a rate table with every known code.
#include "calc/calc_engine.h"
#include "calc/rates.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 32767 * 4)
        return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).left(32767);
    static const RatesTable table = [] {
        RatesTable t;
        double r = 0.5;
        for (const QString &code : RatesTable::knownCodes())
            t.rates.insert(code, r += 0.37);
        t.rates.insert(QStringLiteral("USD"), 1);
        t.date = QStringLiteral("2026-03-02");
        return t;
    }();
    const CalcEngine::RateLookup rates = [](const QString &from, const QString &to) { return table.rate(from, to); };
    (void)CalcEngine::evaluate(input, std::nullopt, rates);
    (void)CalcEngine::evaluate(input, 42.5, rates);
    return 0;
}
