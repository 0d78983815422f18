// The fiscal and VAT summary readers of closes, history invoices and partial-close acknowledgements.
#include "fuzz_input.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    fuzzRead([&] {
        const PosFiscalData fiscal = PosFiscalParser::parse(input.text);
        (void)fiscal.hasFiscalIdentity();
    });
    fuzzRead([&] { (void)PosIvaParser::parse(input.text); });
    return 0;
}
