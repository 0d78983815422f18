#pragma once

#include "pos/core/global_data.h"
#include "product_rows.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The searches of the article search dialog: POS.ReadProduct for a text, at most the first 100
// articles, and its message line. Searches may overlap; only the latest one started may change
// the list, the message or the busy flag.
class ClassicArticleSearch : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxResults = 100;

    ClassicArticleSearch(GlobalData data, QString entityCode, QObject *parent = nullptr);

    // Searches the trimmed text; a blank one clears the list and asks for a text, sending nothing.
    QCoro::Task<> runSearch(QString text);

    const QList<ProdutoPos> &results() const { return _results; }
    const std::optional<QString> &message() const { return _message; }
    bool searching() const { return _searching; }

Q_SIGNALS:
    void changed();

private:
    GlobalData _data;
    QString _entityCode;
    QList<ProdutoPos> _results;
    std::optional<QString> _message;
    bool _searching = false;
    int _searchSerial = 0;
};
