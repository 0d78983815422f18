#include "pos_history_model.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_soap_rows.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

QString first(const PosRow &row, const QStringList &names)
{
    return PosHistoryDocument::_first(row, names);
}

} // namespace

PosHistoryModel::PosHistoryModel(GlobalData data, QObject *parent) : QObject(parent), _data(std::move(data)) {}

void PosHistoryModel::setQuery(const QString &query)
{
    if (_query == query)
        return;
    _query = query;
    Q_EMIT changed();
}

QList<PosHistoryDocument> PosHistoryModel::_filteredDocuments() const
{
    return _filter(_documents, _query);
}

QList<PosHistoryDocument> PosHistoryModel::_filter(const QList<PosHistoryDocument> &documents, const QString &query)
{
    const QString wanted = _normalizeSearch(query);
    if (wanted.isEmpty())
        return documents;
    QList<PosHistoryDocument> shown;
    for (const PosHistoryDocument &document : documents) {
        if (_matches(document, wanted))
            shown.append(document);
    }
    return shown;
}

QCoro::Task<> PosHistoryModel::_loadHistory()
{
    QPointer<PosHistoryModel> self(this);
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    try {
        auto reading = PosService::getHistoricoUltimos50(_data);
        const std::optional<QString> reply = co_await std::move(reading);
        if (!self)
            co_return;
        if (!reply || reply->trimmed().isEmpty())
            throw PosException(vlTrNoop(u"Sem resposta em VavAZE 0.2"_s));
        QList<PosHistoryDocument> documents = _parseHistory(*reply);
        _documents = std::move(documents);
        _query.clear();
        _loading = false;
        Q_EMIT reloaded();
        Q_EMIT changed();
    } catch (...) {
        if (!self)
            co_return;
        // The previous documents stay in memory; the error view hides them.
        _error = VelmoraErrorText::forDisplay(std::current_exception());
        _loading = false;
        Q_EMIT changed();
    }
}

QList<PosHistoryDocument> PosHistoryModel::_parseHistory(const QString &reply)
{
    QList<PosHistoryDocument> documents;
    QSet<QString> seen;
    for (const PosRow &row : readPosSoapRows(reply)) {
        PosHistoryDocument document;
        document.documentId = first(row, {u"Talao"_s, u"Documento"_s, u"Query"_s});
        document.documentType = first(row, {u"Tipo_Documento"_s, u"TipoDocumento"_s, u"Doc_Type"_s, u"DocumentType"_s});
        document.series = first(row, {u"Serie"_s, u"Series"_s, u"Serial"_s, u"Serie_Documento"_s, u"SerieDocumento"_s,
                                      u"DocumentSerie"_s, u"DocumentSeries"_s});
        document.documentNumber = first(row, {u"Numero_Documento"_s, u"NumeroDocumento"_s, u"Number"_s, u"Numero"_s,
                                              u"Num_Documento"_s, u"Documento_Numero"_s, u"DocumentoNumero"_s,
                                              u"DocumentNumber"_s, u"InvoiceNumber"_s, u"InvoiceNo"_s});
        document.documentDate = first(row, {u"Data_Talao"_s, u"DataDocumento"_s, u"Data"_s, u"Date"_s});
        document.total = first(row, {u"Valor_Total"_s, u"ValorTotal"_s, u"Total"_s, u"GrossTotal"_s});
        // Series and date alone do not make a document.
        if (document.documentId.isEmpty() && document.documentNumber.isEmpty() && document.documentType.isEmpty() &&
            document.total.isEmpty())
            continue;
        const QString key = QStringList{document.documentId, document.documentType, document.series,
                                        document.documentNumber, document.documentDate}
                                .join(u'|');
        if (seen.contains(key))
            continue;
        seen.insert(key);
        document.customerName =
            first(row, {u"Nome"_s, u"xNome"_s, u"XNome"_s, u"X_Nome"_s, u"Nome_Cliente"_s, u"NomeCliente"_s,
                        u"Cliente_Nome"_s, u"Nome_Entidade"_s, u"NomeEntidade"_s, u"Entidade_Nome"_s, u"Nome_Talao"_s,
                        u"NomeTalao"_s, u"Cliente"_s, u"CustomerName"_s});
        document.customerVat = first(row, {u"Contribuinte"_s, u"Contribuinte_Cliente"_s, u"Cliente_Contribuinte"_s,
                                           u"NIF_Cliente"_s, u"Nif_Cliente"_s, u"NIF"_s, u"Nif"_s, u"CustomerVat"_s});
        document.table = first(row, {u"Mesa"_s, u"Table"_s});
        document.raw = row;
        documents.append(std::move(document));
    }
    return documents;
}

QString PosHistoryModel::_normalizeSearch(const QString &text)
{
    static const QRegularExpression separators(u"[/\\-]"_s);
    QString normalized = text.toLower();
    normalized.replace(separators, u" "_s);
    normalized.replace(u',', u'.');
    return normalized.simplified();
}

bool PosHistoryModel::_matches(const PosHistoryDocument &document, const QString &normalizedQuery)
{
    const QString haystack = QStringList{document.documentId,      document.documentType,
                                         document.series,          document.documentNumber,
                                         document.displayNumber(), document.documentDate,
                                         document.total,           document.customerName,
                                         document.customerVat,     document.table.value_or(QString())}
                                 .join(u' ');
    return _normalizeSearch(haystack).contains(normalizedQuery);
}
