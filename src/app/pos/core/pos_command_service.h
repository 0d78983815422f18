#pragma once

#include "global_data.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The name and phone that the server holds for a command card.
struct PosCommandRegistration
{
    QString name;
    QString phone;
};

// Reads and registers command cards (POS.Command): a customer's name and phone attached to a
// card number. Sent once more with the same ComId when no reply came; a reply counts only when
// its PosCommand element echoes the request.
class PosCommandService
{
public:
    [[nodiscard]] static QCoro::Task<PosCommandRegistration> read(GlobalData data, QString cardNumber);
    // Named registerCard because "register" is a reserved word of the language.
    [[nodiscard]] static QCoro::Task<PosCommandRegistration> registerCard(GlobalData data, QString cardNumber,
                                                                          QString name, QString phone);

    // Checks name and phone (at most 50 characters each, trimmed) and the card number, builds the
    // envelope; answers the normalised card number through `table`.
    static QString buildEnvelope(const GlobalData &data, const QString &cardNumber, const QString &operation,
                                 const QString &name, const QString &phone, const QString &comId,
                                 QString *table = nullptr);
    static PosCommandRegistration parseResponse(const QString &reply, const QString &comId, const QString &table,
                                                const QString &operation);

private:
    [[nodiscard]] static QCoro::Task<PosCommandRegistration> _request(GlobalData data, QString cardNumber,
                                                                      QString operation, QString name, QString phone);
};
