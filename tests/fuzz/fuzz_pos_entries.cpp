// The entry and command-card acknowledgements.
#include "fuzz_input.h"
#include "pos/core/pos_command_service.h"
#include "pos/core/pos_temporary_service.h"

using namespace Qt::StringLiterals;

// Gives the same decoded text to both acknowledgement readers with fixed arguments, each in its
// own fuzzRead, so a throw from one doesn't skip the other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    fuzzRead([&] { (void)PosTemporaryService::parseResponse(input.text, u"C1"_s, u"5"_s, u"I"_s); });
    fuzzRead([&] { (void)PosCommandService::parseResponse(input.text, u"C1"_s, u"12"_s, u"R"_s); });
    return 0;
}
