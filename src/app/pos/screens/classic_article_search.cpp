/*
 * Runs article searches against the server and keeps the list, message and busy flag for a dialog,
 * announcing each new state with changed(). A running number ties an answer to its search, so
 * overlapping searches can finish in any order.
 */
#include "classic_article_search.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"

#include <QPointer>

using namespace Qt::StringLiterals;

ClassicArticleSearch::ClassicArticleSearch(GlobalData data, QString entityCode, QObject *parent)
    : QObject(parent), _data(std::move(data)), _entityCode(std::move(entityCode))
{}

QCoro::Task<> ClassicArticleSearch::runSearch(QString text)
{
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        _results.clear();
        _message = PosText::of().ui(u"articleSearchRequired"_s);
        Q_EMIT changed();
        co_return;
    }
    // With searches 1 and 2 under way, the answer to 1 finds the number at 2 and returns, leaving
    // the busy flag for 2 to clear.
    const int serial = ++_searchSerial;
    _searching = true;
    _message.reset();
    Q_EMIT changed();

    QPointer<ClassicArticleSearch> self(this);
    QList<ProdutoPos> found;
    std::optional<QString> failure;
    try {
        auto searching = PosService::searchProdutos(_data, _entityCode, query);
        const std::optional<QString> reply = co_await std::move(searching);
        // A blank reply is thrown so that it takes the same path as a failed call.
        if (!reply || reply->trimmed().isEmpty())
            throw PosStateException(VlShownText(PosText::of().ui(u"serverNoResponse"_s)));
        found = parseProdutosFromXml(*reply);
    } catch (...) {
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // An answer overtaken by a newer search, or one for a closed dialog, leaves no trace.
    if (!self || serial != _searchSerial)
        co_return;
    if (failure) {
        // A failure empties the list, so older articles don't stand beside the error.
        _results.clear();
        _message = PosText::of().ui(u"productSearchError"_s, {{u"error"_s, *failure}});
    } else {
        if (found.size() > maxResults)
            found.resize(maxResults);
        _results = std::move(found);
        _message = _results.isEmpty() ? std::optional<QString>(PosText::of().ui(u"noProductsFound"_s)) : std::nullopt;
    }
    _searching = false;
    Q_EMIT changed();
}
