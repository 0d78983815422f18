/*
 * Loads the history reply, turns it into a list without repeats and filters that list by a typed
 * query. A load is a coroutine: it announces the loading state, awaits the reply, then either
 * replaces the documents and clears the query or records an error text. Filtering runs afresh at
 * each call and leaves the loaded list untouched. Query and document text go through the same
 * normalisation, so they are compared in one form.
 */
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
    // A query made only of separators, such as "-", normalises to nothing and shows the whole
    // list.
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
    // The model may be destroyed while the coroutine is suspended, so this guard is tested after
    // the co_await, in the normal path and in the catch, before a member is touched.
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
        // Parsed into a local first: if parsing throws, the old documents and the query are still
        // whole.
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
        std::optional<PosHistoryDocument> document = PosHistoryDocument::fromRow(row);
        if (!document)
            continue;
        // These five fields are a document's identity. A later row that repeats them all is
        // dropped, even if its total or customer differs.
        const QString key = QStringList{document->documentId, document->documentType, document->series,
                                        document->documentNumber, document->documentDate}
                                .join(u'|');
        if (seen.contains(key))
            continue;
        seen.insert(key);
        documents.append(std::move(*document));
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
    // Type, series and number stand side by side so that a query can span them: "FT A/12" becomes
    // "ft a 12" and finds type FT, series A, number 12.
    const QString haystack = QStringList{document.documentId,      document.documentType,
                                         document.series,          document.documentNumber,
                                         document.displayNumber(), document.documentDate,
                                         document.total,           document.customerName,
                                         document.customerVat,     document.table.value_or(QString())}
                                 .join(u' ');
    return _normalizeSearch(haystack).contains(normalizedQuery);
}
