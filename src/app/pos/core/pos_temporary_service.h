#pragma once

#include "global_data.h"
#include "pos_temporary_result.h"

#include <QCoroTask>
#include <QString>
#include <memory>
#include <optional>

// One POS.Entry request as the caller describes it; defaults are those of a read or commit.
struct PosEntryRequest
{
    QString table;
    QString operation;                     // "Read", "Insert" or "Commit"
    QString position;                      // "-1" on command-card terminals, "00" on table terminals
    QString command = QStringLiteral("I"); // "I", "E" or "R" for an insert
    int quantity = 1;
    QString reference;
    QString price = QStringLiteral("0");
    QString discount = QStringLiteral("0");
};

// Reads, inserts and commits the temporary lines of a table or command card (POS.Entry).
// A request without reply is sent once more with the same ComId and RequestId, so the server
// can recognise the repeat; a reply counts only when its PosEntry element echoes the request.
class PosTemporaryService
{
public:
    [[nodiscard]] static QCoro::Task<PosTemporaryResult> readTemporary(GlobalData data, QString table,
                                                                       QString position);
    // command: "I", "E" or "R"; quantity 1..999999 unless the command is "R".
    [[nodiscard]] static QCoro::Task<PosTemporaryResult>
    insertTemporary(QString command, GlobalData data, QString table, QString position, int quantity, QString reference,
                    QString price = QStringLiteral("0"), QString discount = QStringLiteral("0"));
    [[nodiscard]] static QCoro::Task<PosTemporaryResult> commitTemporary(GlobalData data, QString table,
                                                                         QString position);

    [[nodiscard]] static QCoro::Task<PosTemporaryResult> _request(GlobalData data, PosEntryRequest request);

    // Table or card number: 1 to 6 digits, answered without leading zeros; PosFormatException otherwise.
    static QString normalizeTable(const QString &text);
    // Raises PosFormatException (table) or PosArgumentException (operation, command, quantity);
    // answers the normalised table.
    static QString checkRequest(const PosEntryRequest &request);
    // Checks the request as checkRequest does and builds its envelope.
    static QString buildEnvelope(const GlobalData &data, const PosEntryRequest &request, const QString &comId);
    // Sends the envelope as a write (an error status that refuses nothing is no reply); when no
    // reply came, sends the very same envelope once more (and says so in `resent` when given).
    // The session-expired error passes through at once.
    [[nodiscard]] static QCoro::Task<std::optional<QString>>
    postWithSingleRetry(std::optional<QString> address, QString envelope, std::shared_ptr<bool> resent = nullptr);
    // Accepts only a reply holding exactly one PosEntry that echoes ComId, operation and table;
    // one that echoes this request but names another operation raises
    // PosEntryOtherOperationException (the operation was not done), any other mismatch
    // PosFormatException.
    static PosTemporaryResult parseResponse(const QString &reply, const QString &comId, const QString &table,
                                            const QString &operation);
};
