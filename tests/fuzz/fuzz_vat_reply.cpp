// The EU VAT number check's reply.
#include "entities/entity_tax_id_service.h"
#include "fuzz_input.h"

using namespace Qt::StringLiterals;

// Passes the raw bytes, not the decoded text, to the VAT reply reader with a fixed country and
// number.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    fuzzRead([&] { (void)EntityTaxIdService::readReply(input.bytes, u"PT"_s, u"501234567"_s); });
    return 0;
}
