#pragma once

#include <QList>
#include <QString>
#include <optional>

// Where a ticket is read back: its number and its table (a command card on such terminals).
struct PosClosePlace
{
    QString ticket;
    QString table;
    bool commandCard = false;
};

// What a later read needs of a close: where its ticket is, and for a part the units it takes (a
// read shows them still there or gone; it never ties a document to the close by itself).
struct PosCloseCheck
{
    struct Line
    {
        QString documentLine;
        double original = 0;
        double selected = 0;
    };

    bool partial = false;
    PosClosePlace place;
    QList<Line> lines;
};

// This sale as the cashier closed it (its lines and total, as the screen showed them), so that a
// close met again, even after a restart, can be set beside the document a read finds.
struct PosCloseSale
{
    struct Line
    {
        QString description;
        QString quantity;
        QString total; // "10,00"
    };

    QList<Line> lines;
    QString total; // "10,00"
};

// What became of a close, noted in its record when it is known and the record must stay.
enum class PosCloseNoted {
    nothing,  // nothing came back yet
    answered, // a reply came that may follow a commit (a fault, an unreadable body)
    issued,   // a read tied its document: `issued` names the ticket it is read under
    refused,  // a final refusal of this very request
};

// The record of one close, owned by the close alone: the request it stands for (the fingerprint of
// its body without Session and ComId, and its scope), its ComId, the request itself (its body under
// that ComId, the Session left empty) so that the very same request can go again after a restart,
// the accepted reply once there is one, what a read needs, this sale, and what became of it. The
// store keeps its text.
struct PosCloseRecord
{
    QString fingerprint;
    QString comId;
    std::optional<QString> response;
    QString request;
    PosCloseCheck check;
    PosCloseSale sale;
    PosCloseNoted noted = PosCloseNoted::nothing;
    QString issued;
    bool shown = false; // an issued close whose document the cashier was shown (its removal refused)

    // A JSON object whose first members are fingerprint, comId and (once accepted) response.
    QString toText() const;
    // None for a text that is no JSON object or names no fingerprint and ComId.
    static std::optional<PosCloseRecord> fromText(const QString &text);
};
