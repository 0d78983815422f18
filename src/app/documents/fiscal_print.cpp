/*
 * Builds the print address of a fiscal record and collects the e-mail recipients of its documents.
 * The address uses the document report when the row names one, through documentPrintParameters,
 * and the fiscal report otherwise. Recipients are gathered by awaiting one query per document
 * number in turn, and documentEmailRecipients makes the final list from everything collected.
 */
#include "documents/fiscal_print.h"

#include "documents/document_print.h"
#include "documents/finance_rows.h"
#include "foundation/service/vl_format_exception.h"

#include <QSet>

using namespace Qt::StringLiterals;

bool fiscalIsTicket(const VelmoraRow &row)
{
    return FinanceRows::flag(row.value(u"Talao"_s));
}

QUrl fiscalPrintUri(const VelmoraRow &row)
{
    QUrl address = DocumentPrint::serverAddress(row);
    const QString documentReport = row.value(u"Relatorio_Documento"_s);
    // A ticket cannot fall back to the fiscal report below, so it fails here without a document
    // report.
    if (fiscalIsTicket(row) && documentReport.trimmed().isEmpty())
        throw VlFormatException(u"O servidor não devolveu o relatório do documento."_s);
    // Only a server without a page of its own gets this path; "/x.aspx" would be kept.
    if (address.path().isEmpty() || address.path() == u"/"_s)
        address.setPath(u"/login.aspx"_s);
    if (!documentReport.trimmed().isEmpty()) {
        // documentPrintParameters reads Relatorio, so the document report takes that place in a
        // copy and the caller's row keeps its own.
        VelmoraRow copy = row;
        copy.insert(u"Relatorio"_s, documentReport);
        return DocumentPrint::withQuery(address, documentPrintParameters(copy));
    }
    PrintParameters parameters{{u"m"_s, u"fiscal"_s}};
    const QString document = row.value(u"Documento"_s).trimmed();
    if (!document.isEmpty()) {
        // The mode is changed in place so that m stays first and d follows it: document 12 starts
        // the query with "m=fiscal-document&d=12".
        parameters.first().second = u"fiscal-document"_s;
        parameters.append({u"d"_s, document});
    }
    const QList<QPair<QString, QString>> fields{{u"s"_s, u"Sessao"_s},        {u"e"_s, u"Empresa"_s},
                                                {u"u"_s, u"Utilizador"_s},    {u"p"_s, u"Pais"_s},
                                                {u"c"_s, u"Codigo_Lingua"_s}, {u"r"_s, u"Relatorio"_s}};
    for (const auto &[key, field] : fields) {
        // Codigo_Lingua is required on this branch, with no "EN" in its place.
        DocumentPrint::requireFields(row, {field});
        parameters.append({key, row.value(field).trimmed()});
    }
    return DocumentPrint::withQuery(address, parameters);
}

QStringList fiscalRecordNumbers(const VelmoraRow &row)
{
    const QString list = row.value(u"Documentos"_s).trimmed();
    return documentNumbers(list.isEmpty() ? row.value(u"Documento"_s) : list);
}

QCoro::Task<QStringList> loadFiscalEmailRecipients(VelmoraRow row, DocumentQuery query)
{
    const QStringList numbers = fiscalRecordNumbers(row);
    if (numbers.isEmpty())
        throw VlFormatException(u"O servidor não devolveu o documento."_s);
    QStringList collected;
    QSet<QString> entities;
    for (const QString &number : numbers) {
        const VelmoraRows rows = co_await query(u"Fiscal.Document.Print.Query"_s, number);
        // An empty reply becomes an empty row, which the entity check below turns into a failure
        // of the whole load.
        const VelmoraRow first = rows.isEmpty() ? VelmoraRow() : rows.first();
        const QString entity = first.value(u"Entidade"_s).trimmed();
        if (entity.isEmpty())
            throw VlFormatException(u"O servidor não devolveu a entidade do documento."_s);
        const QString userEmail = first.value(u"E_Mail_Utilizador"_s);
        // Collected before the skip below, so the user's address counts even for entity "0" or a
        // repeated one. Two documents of entity 5 load its recipients once, with the first number.
        collected.append(userEmail);
        if (entity == u"0"_s || entities.contains(entity))
            continue;
        entities.insert(entity);
        collected += co_await loadDocumentEmailRecipients(number, entity, query, userEmail);
    }
    co_return documentEmailRecipients(collected);
}
