/*
 * Serves a small store of closed sale documents through the POS.Get and Pos.IVA handlers of the
 * fake server. Documents are kept in a hash under their id, and both handlers look up the trimmed
 * Query of the request there. The hash is shared between this object and the handlers, so a
 * document added after install is answered too, and the handlers keep working when this object is
 * gone. The ready-made sale is fixed text: nothing here computes a total, so its amounts have to
 * be kept consistent by hand.
 */
#include "fake_pos_documents.h"

using namespace Qt::StringLiterals;

namespace {

// Both line number fields get the same value. Amounts are passed as finished text with a decimal
// comma, and the VAT rate is fixed at 23.
FakeRow lineRow(const QString &number, const QString &reference, const QString &description,
                const QString &quantity, const QString &unitValue, const QString &total)
{
    return {{u"Numero_Linha"_s, number},          {u"Numero_Linha_Documento"_s, number},
            {u"Referencia"_s, reference},         {u"Descricao"_s, description},
            {u"Quantidade"_s, quantity},          {u"Valor"_s, unitValue},
            {u"Valor_Linha_Total"_s, total},      {u"Taxa_Imposto"_s, u"23"_s},
            {u"Flavours"_s, u""_s},               {u"Lei"_s, u""_s}};
}

QString ticketReply(const FakePosDocument &document)
{
    // The fiscal fields come first as one row, then the ticket lines, each kind under its own
    // element name.
    QString inner = FakeSoapReply::rowsXmlOf({document.fiscal}, u"Documento_Fiscal"_s);
    inner += FakeSoapReply::rowsXmlOf(document.lines, u"Linha"_s);
    if (document.vatRowsInTicket)
        inner += FakeSoapReply::rowsXmlOf(document.vatRows, u"Resumo_IVA"_s);
    return inner;
}

} // namespace

FakePosDocuments::FakePosDocuments() : _documents(std::make_shared<QHash<QString, FakePosDocument>>()) {}

FakePosDocument FakePosDocuments::simplifiedInvoice(const QString &id)
{
    FakePosDocument document;
    document.id = id;
    // The totals repeat inside the QR text with a decimal point (I7 10.00, I8 2.30, O 12.30), so a
    // change of amount, date or number has to be made in both places.
    document.fiscal = {
        {u"Documento"_s, id},
        {u"Tipo_Documento"_s, u"VB"_s},
        {u"Serie"_s, u"2026A"_s},
        {u"Numero_Documento"_s, u"12"_s},
        {u"Data_Documento"_s, u"2026-12-14 10:32:05"_s},
        {u"ATCUD"_s, u"JFX7K2P4-12"_s},
        {u"QRCode"_s, u"A:501234567*B:999999990*C:PT*D:FS*E:N*F:20261214*G:FS 2026A/12*H:JFX7K2P4-12*I1:PT"
                      u"*I7:10.00*I8:2.30*N:2.30*O:12.30*Q:Xq9P*R:9027"_s},
        {u"Hash"_s, u"Xq9P"_s},
        {u"uNike"_s, u"FS 2026A/12"_s},
        {u"Empresa_Nome"_s, u"Padaria Central, Lda"_s},
        {u"Morada"_s, u"Rua da Sé 12, 4000-123 Porto"_s},
        {u"NIF_Empresa"_s, u"501234567"_s},
        {u"Nome_Cliente"_s, u"Consumidor final"_s},
        {u"Contribuinte"_s, u"999999990"_s},
        {u"Valor_Liquido"_s, u"10,00"_s},
        {u"Valor_Impostos"_s, u"2,30"_s},
        {u"Valor_Descontos"_s, u"0,00"_s},
        {u"Valor_Total"_s, u"12,30"_s},
        {u"Tipo_Pagamento"_s, u"N"_s},
        {u"Valor_Pago"_s, u"20,00"_s},
        {u"Certificacao"_s, u"Processado por programa certificado n.º 9027/AT"_s},
    };
    // Line totals add up to Valor_Total: 2 x 1,50 = 3,00, plus 9,30, gives 12,30.
    document.lines = {
        lineRow(u"1"_s, u"PAO01"_s, u"Pao_de_forma"_s, u"2"_s, u"1,50"_s, u"3,00"_s),
        lineRow(u"2"_s, u"BOL07"_s, u"Bolo de laranja"_s, u"1"_s, u"9,30"_s, u"9,30"_s),
    };
    document.vatRows = {{{u"Imposto"_s, u"IVA"_s},
                         {u"Incidencia"_s, u"10,00"_s},
                         {u"Taxa"_s, u"23"_s},
                         {u"Lei"_s, u""_s},
                         {u"Valor"_s, u"2,30"_s}}};
    return document;
}

FakePosDocument FakePosDocuments::withoutFiscalIdentity(const QString &id)
{
    // Starts from the full sale, so lines, VAT rows and amounts stay identical to it.
    FakePosDocument document = simplifiedInvoice(id);
    FakeRow fiscal;
    for (const auto &field : std::as_const(document.fiscal)) {
        if (field.first == "Numero_Documento"_L1 || field.first == "QRCode"_L1 || field.first == "Hash"_L1
            || field.first == "uNike"_L1)
            continue;
        // ATCUD stays in the row with the placeholder "0", whereas the four fields above are left
        // out altogether. The other fields keep their order.
        fiscal.append(field.first == "ATCUD"_L1 ? qMakePair(field.first, u"0"_s) : field);
    }
    document.fiscal = fiscal;
    return document;
}

void FakePosDocuments::add(const FakePosDocument &document)
{
    // A document with an id already present replaces the earlier one.
    _documents->insert(document.id, document);
}

void FakePosDocuments::install(FakeBackoffice &server) const
{
    // The handlers hold the shared hash and not this object.
    const auto documents = _documents;
    server.setHandler(u"POS.Get"_s, [documents](const FakeSoapRequest &request) {
        const auto it = documents->constFind(request.job.value(u"Query"_s).trimmed());
        // An unknown id and any version other than 2.0 get the same empty reply, not an error.
        if (request.job.value(u"Version"_s) != "2.0"_L1 || it == documents->constEnd())
            return FakeSoapReply::xml(QString());
        return FakeSoapReply::xml(ticketReply(*it));
    });
    server.setHandler(u"Pos.IVA"_s, [documents](const FakeSoapRequest &request) {
        const auto it = documents->constFind(request.job.value(u"Query"_s).trimmed());
        if (it == documents->constEnd())
            return FakeSoapReply::xml(QString());
        // Status 200 with only a line break as its body, which is not the same as a reply without
        // rows.
        if (it->blankVatReply)
            return FakeSoapReply::raw(200, "text/xml; charset=utf-8", QByteArray("\r\n"));
        return FakeSoapReply::rows(it->vatRows, u"IVA"_s);
    });
}
