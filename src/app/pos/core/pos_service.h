#pragma once

#include "global_data.h"
#include "pos_partial_close_contract.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// What a full close sends; optional texts are empty when the caller has none.
struct PosCloseRequest
{
    QString amount;
    QString contribuinte;
    QString documentType;
    QString email;
    QString name;
    QString originNumber;
    QString originDocumentType;
    QString paymentType;
    QString reason;
    QString originSeries;
    QString series;
    QString ticket;
};

// The point of sale's server actions. Each builds a Mob envelope with every value escaped and
// posts it through the POS transport; the close rules are checked before anything is sent.
class PosService
{
public:
    // The ComId of every POS request: session letters and digits (last 12), local date and time,
    // microseconds and a run-wide counter.
    static QString newComId(const GlobalData &data);
    // Table or command card number 0..999999 without leading zeros; PosFormatException otherwise.
    static QString _formatMesa(const QString &text);
    static std::optional<QString> _apiOverride(const GlobalData &data);

    [[nodiscard]] static QCoro::Task<std::optional<QString>> closePOS(GlobalData data, PosCloseRequest request);
    // The close goes through the attempt store: safe to call again after a lost reply.
    [[nodiscard]] static QCoro::Task<std::optional<PosPartialCloseAck>>
    partialClosePOS(GlobalData data, PosPartialCloseRequest request, QString scope);
};
