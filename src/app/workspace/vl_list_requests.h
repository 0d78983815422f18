#pragma once

#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

// Request fields in the caller's order.
using VlFields = VelmoraFields;

// Rows of a customer search and whether searching must go to the server.
struct VlEntitySearchAnswer
{
    VlRows rows;
    bool needsServerSearch = false;
};

// A failed list request, as the service client reported it (its exception's text, code and
// whether the text came from the server). Implementations translate their errors into this;
// std::invalid_argument stands for a malformed reply or value.
struct VlListError
{
    QString text;
    QString code;
    bool fromServer = false;
};

// The requests the list loader sends, for one signed-in session. Production forwards to the
// service client; tests answer from memory with a controlled clock.
class VlListRequests
{
public:
    virtual ~VlListRequests() = default;
    [[nodiscard]] virtual QCoro::Task<VlRows> query(QString action, QString text, int page) = 0;
    [[nodiscard]] virtual QCoro::Task<VlRows> execute(QString action, QString query, int page, VlFields fields) = 0;
    [[nodiscard]] virtual QCoro::Task<VlEntitySearchAnswer> searchEntities(bool refresh, QString text) = 0;
};
