// Exchange-rate replies: parsed, every rate crossed with every other, the date shortened.
#include "calc/rates.h"
#include "fuzz_support.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto table = RatesTable::parse(fuzz::bytes(data, size));
    if (!table)
        return 0;
    (void)RatesTable::shortDate(table->date);
    int pairs = 0;
    for (auto from = table->rates.cbegin(); from != table->rates.cend() && pairs < 4096; ++from)
        for (auto to = table->rates.cbegin(); to != table->rates.cend() && pairs < 4096; ++to, ++pairs)
            if (const auto rate = table->rate(from.key(), to.key()))
                FUZZ_CHECK(!std::isnan(rate->rate));
    return 0;
}
