#pragma once

#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_history_document.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// What the sales history page shows, without a widget: the last documents the server holds
// (POS.Get 0.2, at most the server's 50), the search over them and the load state.
class PosHistoryModel : public QObject
{
    Q_OBJECT
public:
    explicit PosHistoryModel(GlobalData data, QObject *parent = nullptr);

    const GlobalData &data() const { return _data; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const QList<PosHistoryDocument> &documents() const { return _documents; }
    const QString &query() const { return _query; }

    // Each keystroke filters at once.
    void setQuery(const QString &query);
    // The documents that match the query, in load order.
    QList<PosHistoryDocument> _filteredDocuments() const;

    // (Re)loads the list; a successful load empties the query (reloaded tells the page).
    QCoro::Task<> _loadHistory();

    static QList<PosHistoryDocument> _parseHistory(const QString &reply);
    static QList<PosHistoryDocument> _filter(const QList<PosHistoryDocument> &documents, const QString &query);
    // Lower case, "/" and "-" as spaces, "," as ".", white space runs as one space, trimmed.
    static QString _normalizeSearch(const QString &text);
    static bool _matches(const PosHistoryDocument &document, const QString &normalizedQuery);

Q_SIGNALS:
    void changed();
    void reloaded();

private:
    GlobalData _data;
    bool _loading = true;
    std::optional<QString> _error;
    QList<PosHistoryDocument> _documents;
    QString _query;
};
