// The update feed: items parsed and the newest picked.
#include "fuzz_support.h"
#include "settings/appcast_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto items = AppcastParser::parse(fuzz::bytes(data, size));
    if (!items)
        return 0;
    const auto newest = AppcastParser::newest(*items);
    FUZZ_CHECK(newest.has_value() == !items->isEmpty());
    if (newest)
        for (const UpdateOffer &o : *items)
            FUZZ_CHECK(o.build <= newest->build);
    return 0;
}
