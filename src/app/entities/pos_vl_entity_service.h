#pragma once

#include "foundation/service/velmora_row.h"
#include "pos/core/global_data.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The point of sale's client for customer records and lookups: VL requests over the POS
// transport, with the legacy action names of the POS screens mapped to current ones.
class PosVlEntityService
{
public:
    using Fields = QList<QPair<QString, QString>>;

    static QCoro::Task<std::optional<QString>> searchEntities(GlobalData data, QString text);
    static QCoro::Task<std::optional<QString>> readEntityDetail(GlobalData data, QString code);
    static QCoro::Task<std::optional<QString>> readLookup(QString name, GlobalData data, QString query = {},
                                                          std::optional<QString> state = std::nullopt);
    static QCoro::Task<std::optional<QString>> saveEntityValues(bool isNew, GlobalData data, Fields values);
    static QCoro::Task<std::optional<QString>> execute(QString action, GlobalData data, QString code, Fields values);

    // Row elements of a reply (Table, else entity-like Empresa), also from escaped XML nested
    // up to three levels. Throws PosFormatException when the outer reply is not XML.
    static QList<VelmoraRow> entitySearchRows(const QString &reply);

    static QString _vlAction(const QString &name);

private:
    // Builds the VL envelope; throws VelmoraException ENTITY_SEARCH_MINIMUM for an entity query
    // without 3 letters or digits, and refuses action names outside letters, digits, "_" and ".".
    static QString _envelope(const QString &action, const GlobalData &data, const QString &query,
                             const QString &extraXml, const QString &comId);
    static QString _entidadeFicha(const Fields &values, bool alwaysEmit);
    // write: the request changes data (a save or a sub-record write), declared so to the transport.
    static QCoro::Task<std::optional<QString>> _request(QString action, GlobalData data, QString query,
                                                        QString extraXml = {}, bool write = false);
};
