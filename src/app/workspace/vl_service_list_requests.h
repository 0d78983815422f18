#pragma once

#include "foundation/service/velmora_session.h"
#include "workspace/vl_list_requests.h"

#include <QPointer>

class VelmoraService;

// The list loader's requests sent through the workspace's service client for one session.
// Service failures become VlListError with the exception's text, code and server flag, so the
// loader applies its own rules (ACTION_UNKNOWN as an empty list, SESSION_INVALID to the
// session-end flow); malformed replies pass on as std::invalid_argument.
class VlServiceListRequests : public VlListRequests
{
public:
    VlServiceListRequests(VelmoraService *service, VelmoraSession session);

    [[nodiscard]] QCoro::Task<VlRows> query(QString action, QString text, int page) override;
    [[nodiscard]] QCoro::Task<VlRows> execute(QString action, QString query, int page, VlFields fields) override;
    [[nodiscard]] QCoro::Task<VlEntitySearchAnswer> searchEntities(bool refresh, QString text) override;

    const VelmoraSession &session() const { return _session; }

private:
    // The client, or a connection error when it is gone (sign-out tore it down meanwhile).
    VelmoraService &service() const;

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
};
