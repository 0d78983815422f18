// The point of sale's row readers: generic rows, the repository's rows and layout, products,
// entity search rows and the expired-session test.
#include "entities/pos_vl_entity_service.h"
#include "fuzz_input.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_error.h"
#include "pos/core/pos_soap_rows.h"
#include "pos/screens/product_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    (void)PosError::responseHasExpiredSession(input.text);
    fuzzRead([&] { (void)readPosSoapRows(input.text); });
    fuzzRead([&] { (void)ClassicPosRepository::rows(input.text); });
    fuzzRead([&] { (void)ClassicPosRepository::parseLayout(input.text); });
    fuzzRead([&] { (void)parseProdutosFromXml(input.text); });
    fuzzRead([&] { (void)PosVlEntityService::entitySearchRows(input.text); });
    return 0;
}
