// The service client's reply reader: the document, its rows, names and error rows.
#include "foundation/service/velmora_service.h"
#include "fuzz_input.h"

using namespace Qt::StringLiterals;

// Parses the raw bytes once and queries that one document for names, rows, a fault and action
// rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    fuzzRead([&] {
        const auto document = VelmoraReplyDocument::parse(input.bytes);
        if (!document)
            return;
        (void)document->elementNames();
        (void)document->rows(u"Session");
        const int fault = document->firstElement(u"Fault");
        // Index 0 is a found element; only a negative one skips the fault reader.
        if (fault >= 0)
            (void)VelmoraService::_faultError(*document, fault);
        // The inner fuzzRead keeps a throw for one action from ending the loop.
        for (const QString action : {u"Catalog.Read"_s, u"Quote.Read"_s, u"Fiscal.Query"_s, u"Entity.Query"_s})
            fuzzRead([&] { (void)VelmoraService::_actionRows(*document, action); });
    });
    return 0;
}
