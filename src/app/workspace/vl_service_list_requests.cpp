/*
 * Forwards list requests to the service client with the stored session and turns its exceptions
 * into the error type the list side knows. Each request fetches the client through service()
 * inside its try block, so a missing client and a failed call both reach the caller as
 * VlListError.
 */
#include "workspace/vl_service_list_requests.h"

#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

namespace {

VlListError listError(const VelmoraException &e)
{
    return VlListError{e.text(), e.code(), e.fromServer()};
}

} // namespace

VlServiceListRequests::VlServiceListRequests(VelmoraService *service, VelmoraSession session)
    : _service(service), _session(std::move(session))
{}

// The QPointer turns null once the client is destroyed, so it is checked at each request rather
// than once in the constructor.
VelmoraService &VlServiceListRequests::service() const
{
    if (!_service)
        throw listError(VelmoraException::connection());
    return *_service;
}

QCoro::Task<VlRows> VlServiceListRequests::query(QString action, QString text, int page)
{
    try {
        // The co_await has to stay inside the try: returning the task unawaited would let its
        // failure bypass the translation below.
        co_return co_await service().query(_session, action, text, page);
    } catch (const VelmoraException &e) {
        throw listError(e);
    }
}

QCoro::Task<VlRows> VlServiceListRequests::execute(QString action, QString query, int page, VlFields fields)
{
    try {
        co_return co_await service().execute(
            _session, action, VelmoraExecuteOptions().withFields(std::move(fields)).withQuery(query).withPage(page));
    } catch (const VelmoraException &e) {
        throw listError(e);
    }
}

QCoro::Task<VlEntitySearchAnswer> VlServiceListRequests::searchEntities(bool refresh, QString text)
{
    try {
        const EntitySearchResult result = co_await service().searchEntities(_session, refresh, text);
        co_return VlEntitySearchAnswer{result.rows, result.needsServerSearch};
    } catch (const VelmoraException &e) {
        throw listError(e);
    }
}
