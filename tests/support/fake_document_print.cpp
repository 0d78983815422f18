/*
 * Answers the printing, fiscal and e-mail requests of a back office from fixed data, and writes
 * its own PDF pages. install() serves two pages made by smallPdf() and registers handlers whose
 * print rows carry the address of one of them. The fiscal lists and the customer on a print row
 * come from the same fixed records, so they agree with each other. documentReport() turns any
 * document row into a page and is not used by install(). Nothing is kept between requests:
 * preparing, selecting or sending is only echoed back.
 */
#include "fake_document_print.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString requestSession(const FakeSoapRequest &request)
{
    return request.job.value(u"Session"_s);
}

// The first entry with the key wins, since a row is a list of pairs. A missing key gives an empty
// string, so callers cannot tell it from an empty value.
QString valueOf(const FakeRow &row, const QString &key)
{
    for (const auto &field : row)
        if (field.first == key)
            return field.second;
    return {};
}

// Quantidade counts the parts between commas that are not empty: "7101,,7102" gives 2 and an empty
// list 0. Enviado is 1 in each case, as nothing is checked or sent.
FakeSoapReply echoEmail(const FakeSoapRequest &request)
{
    const QString documents = request.field(u"Documentos"_s);
    const QStringList parts = documents.split(u',', Qt::SkipEmptyParts);
    return FakeSoapReply::rows({{{u"Enviado"_s, u"1"_s},
                                 {u"Origem"_s, request.field(u"Origem"_s)},
                                 {u"Quantidade"_s, QString::number(parts.size())},
                                 {u"Documentos"_s, documents},
                                 {u"Endereco"_s, request.field(u"Endereco"_s)}}});
}

} // namespace

QByteArray FakeDocumentPrint::smallPdf(const QStringList &lines)
{
    // Text starts 72 points from the left and 760 from the bottom, and T* steps down 26 after each
    // line. Lines are neither wrapped nor carried to a second page: the 30th sits at 6 points and
    // a 31st would fall off the page.
    QByteArray content = "BT /F1 20 Tf 72 760 Td 26 TL\n";
    for (const QString &line : lines) {
        QByteArray text = line.toLatin1();
        // Backslashes must go first. Done last, this would double the ones put before the
        // parentheses, which would then no longer be escaped and would upset the PDF string.
        text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        content += "(" + text + ") Tj T*\n";
    }
    content += "ET\n";
    // An object's number is its place in this list plus one, and the references count on it: page
    // 3 names content 4 and font 5, and the trailer names catalog 1. Moving an object means
    // renumbering them.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because the table needs the byte where it starts.
        // The first is 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Six entries for five objects, as the format wants a free entry 0 at the head. Each entry
    // must fill exactly 20 bytes, ten digits of offset and ten more up to the line end, so the
    // space before the line break has to stay.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray FakeDocumentPrint::documentReport(const FakeRow &row)
{
    // Rows come in several shapes, so a value is asked for under several names. The first one that
    // is not blank wins, which makes the order of the names the order of preference.
    const auto first = [&row](std::initializer_list<const char16_t *> names) {
        for (const char16_t *name : names) {
            const QString value = valueOf(row, QString::fromUtf16(name)).trimmed();
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    const QString type = first({u"Tipo_Documento", u"Tipo"});
    static const QHash<QString, QString> typeNames{{u"FT"_s, u"Fatura"_s},           {u"FR"_s, u"Fatura-recibo"_s},
                                                   {u"FS"_s, u"Fatura simplificada"_s}, {u"NC"_s, u"Nota de crédito"_s},
                                                   {u"ND"_s, u"Nota de débito"_s},   {u"RC"_s, u"Recibo"_s},
                                                   {u"GT"_s, u"Guia de transporte"_s}, {u"OR"_s, u"Orçamento"_s}};
    // A document read from the store has no description: the type's name stands for it.
    const QString description = first({u"Descricao"}).isEmpty() ? typeNames.value(type) : first({u"Descricao"});
    const QString number = first({u"Numero_Documento", u"Numero", u"Documento"});
    // Descricao "Fatura", type FT, series A and number 2026040 give "Fatura FT A/2026040". A type
    // missing from the table, on a row without description, is titled "Documento", and
    // simplified() closes the gap an empty type leaves.
    const QString title = (description.isEmpty() ? u"Documento"_s : description) + u' ' + type + u' ' +
                          first({u"Serie"}) + u'/' + number;
    QString total = first({u"Valor_Total", u"Valor", u"Total"});
    total.replace(u'.', u',');
    return smallPdf({u"Velmora Demo Restaurante"_s, title.simplified(), first({u"Nome_Entidade", u"Nome"}),
                     u"Data: "_s + first({u"Data_Documento", u"Data"}), u"Total: "_s + total + u" EUR"_s});
}

QList<FakeRow> FakeDocumentPrint::fiscalRecords()
{
    // The columns are read by position below, and each customer code here needs an entry in names,
    // or its record gets an empty Nome.
    const QList<QStringList> records{{u"7101"_s, u"FT A/2026/118"_s, u"4"_s, u"Autorizado"_s, u"1"_s},
                                     {u"7102"_s, u"FT A/2026/119"_s, u"3"_s, u"Autorizado"_s, u"0"_s},
                                     {u"7103"_s, u"FR A/2026/57"_s, u"9"_s, u"Autorizado"_s, u"1"_s},
                                     {u"7104"_s, u"NC A/2026/9"_s, u"4"_s, u"Pendente"_s, u"0"_s},
                                     {u"7105"_s, u"FT A/2026/120"_s, u"6"_s, u"Rejeitado"_s, u"0"_s},
                                     {u"7106"_s, u"FT A/2026/121"_s, u"3"_s, u"Autorizado"_s, u"0"_s}};
    // Customers of the demo data (seedDemoData).
    const QHash<QString, QString> names{{u"4"_s, u"Café Central"_s},
                                        {u"3"_s, u"Bruno Costa, Lda."_s},
                                        {u"9"_s, u"Hotel Atlântico"_s},
                                        {u"6"_s, u"Estrela do Mar, S.A."_s}};
    QList<FakeRow> rows;
    for (const QStringList &r : records)
        rows.append({{u"Documento"_s, r.at(0)},
                     {u"Numero_Documento"_s, r.at(1)},
                     {u"Entidade"_s, r.at(2)},
                     {u"Nome"_s, names.value(r.at(2))},
                     {u"Descricao"_s, r.at(3)},
                     {u"Email"_s, r.at(4)},
                     {u"Nfe"_s, u"PT" + r.at(0) + u"-5084-3221-4000"_s}});
    return rows;
}

void FakeDocumentPrint::install(FakeBackoffice &server)
{
    // These paths must match the page names the print queries pass to printRow. The page served is
    // the same for every document.
    server.setStaticFile(
        u"/relatorios/documento.aspx"_s,
        smallPdf({u"Velmora Demo Restaurante"_s, u"Fatura FT A/2026/118"_s, u"Cafe Central, Lda"_s, u"Total: 148,35 EUR"_s}),
        "application/pdf");
    server.setStaticFile(u"/relatorios/fiscal.aspx"_s,
                         smallPdf({u"Velmora Demo Restaurante"_s, u"Fatura eletronica"_s, u"Estado: Autorizado"_s}),
                         "application/pdf");
    const QString base = server.baseUrl();
    // Captures base by value, and is itself copied into both print handlers, because they run
    // after install() has returned.
    const auto printRow = [base](const FakeSoapRequest &request, const QString &page, const QString &report) {
        const QString document = request.field(u"Documento"_s);
        // Kept for a document that is no fiscal record; 7103, for one, changes it to customer 9.
        QString entity = u"4"_s;
        for (const FakeRow &row : fiscalRecords())
            if (valueOf(row, u"Documento"_s) == document)
                entity = valueOf(row, u"Entidade"_s);
        return FakeRow{{u"Servidor"_s, base + u"relatorios/"_s + page},
                       {u"Relatorio"_s, report},
                       {u"Empresa"_s, u"DEMO1"_s},
                       {u"Documento"_s, document},
                       {u"Tipo_Documento"_s, u"FT"_s},
                       {u"Pais"_s, u"PT"_s},
                       {u"Sessao"_s, requestSession(request)},
                       {u"Utilizador"_s, u"demo"_s},
                       {u"Codigo_Lingua"_s, u"PT"_s},
                       {u"Entidade"_s, entity},
                       {u"E_Mail_Utilizador"_s, u"demo@velmora-demo.pt"_s},
                       {u"Talao"_s, u"0"_s}};
    };
    server.setHandler(u"Document.Print.Query"_s, [printRow](const FakeSoapRequest &request) {
        return FakeSoapReply::rows({printRow(request, u"documento.aspx"_s, u"FT_A4"_s)});
    });
    server.setHandler(u"Fiscal.Document.Print.Query"_s, [printRow](const FakeSoapRequest &request) {
        return FakeSoapReply::rows({printRow(request, u"fiscal.aspx"_s, u"EFATURA"_s)});
    });
    server.setHandler(u"Fiscal.Entity.Query"_s, [](const FakeSoapRequest &) {
        QList<FakeRow> entities;
        for (const FakeRow &row : fiscalRecords())
            entities.append({{u"Entidade"_s, valueOf(row, u"Entidade"_s)}, {u"Nome"_s, valueOf(row, u"Nome"_s)}});
        return FakeSoapReply::rows(entities);
    });
    server.setHandler(u"Fiscal.Query"_s, [](const FakeSoapRequest &request) {
        // "0" asks for every customer and lists all six records. "4" lists 7101 and 7104, and an
        // empty or unknown customer gets none.
        const QString entity = request.field(u"Entidade"_s);
        QList<FakeRow> rows;
        for (const FakeRow &row : fiscalRecords())
            if (entity == u"0"_s || valueOf(row, u"Entidade"_s) == entity)
                rows.append(row);
        return FakeSoapReply::rows(rows);
    });
    server.setHandler(u"Fiscal.Print.Prepare"_s, [](const FakeSoapRequest &request) {
        return FakeSoapReply::rows({{{u"Documentos"_s, request.field(u"Documentos"_s)}, {u"Preparado"_s, u"1"_s}}});
    });
    server.setHandler(u"Fiscal.Email.Select"_s, [](const FakeSoapRequest &request) {
        return FakeSoapReply::rows({{{u"Documentos"_s, request.field(u"Documentos"_s)}, {u"Confirmado"_s, u"1"_s}}});
    });
    server.setHandler(u"Document.Email.Send"_s, &echoEmail);
    // A customer book installed first answers the contact methods from its own records.
    if (!server.hasHandler(u"Entity.ContactMethod.Query"_s))
        server.setHandler(u"Entity.ContactMethod.Query"_s, [](const FakeSoapRequest &request) {
            const QString query = request.job.value(u"Query"_s);
            // The query joins customer and contact with a bar, as in "C0300|2". A missing or
            // unreadable contact number becomes 0 and is answered like the main contact.
            const QString entity = query.section(u'|', 0, 0).toLower();
            const int contact = query.section(u'|', 1, 1).toInt();
            // The main contact (the lowest number) takes the invoices; the others have a phone.
            if (contact <= 1)
                return FakeSoapReply::rows({{{u"Tipo_Contacto"_s, u"EML"_s},
                                             {u"Descricao"_s, u"Email"_s},
                                             {u"Numero"_s, u"faturacao" + entity + u"@example.com"_s}}});
            // The remainder keeps the last group at three digits, from 600 to 999, so contacts 2
            // and 402 both end in 602.
            return FakeSoapReply::rows({{{u"Tipo_Contacto"_s, u"TEL"_s},
                                         {u"Descricao"_s, u"Telefone"_s},
                                         {u"Numero"_s, u"+351 912 345 %1"_s.arg(600 + contact % 400)}}});
        });
}
