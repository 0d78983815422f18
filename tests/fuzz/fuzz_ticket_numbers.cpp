// Server numbers that become amounts, quantities and display texts of the ticket.
#include "fuzz_input.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/screens/ticket_lines.h"

#include <QStringList>
#include <cstring>

// Feeds the input to the amount reader and, split at bars, to the ticket line sorter and grouper,
// then its first bytes as a double to the formatters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    const QStringList parts = input.text.split(u'|');
    fuzzRead([&] {
        (void)PosInvoiceAmount::format(PosInvoiceAmount::read(input.text));
        LinhaPos line;
        // Past the last part value() gives an empty string: "7|Pao" fills the first three fields
        // only.
        line.numeroLinha = parts.value(0);
        line.referencia = parts.value(1);
        line.descricao = parts.value(1);
        line.quantidade = parts.value(2);
        line.valor = parts.value(3);
        line.valorLinhaTotal = parts.value(4);
        line.flavours = parts.value(5);
        (void)agruparLinhas(ordenarLinhasPorNumero({line, line}));
    });
    if (size >= sizeof(double)) {
        double quantity = 0;
        // Copied, since data may not be aligned for a double; NaN and infinity can come out.
        std::memcpy(&quantity, data, sizeof quantity);
        (void)TicketLineText::_formatQtd(quantity);
        (void)TicketLineText::_formatMoney(quantity);
    }
    return 0;
}
