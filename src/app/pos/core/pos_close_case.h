#pragma once

#include "pos_close_keeper.h"

#include <QCoroTask>
#include <memory>
#include <optional>

// One record of a close being settled: the facts a step gathered about it, carried by the one
// executor from the decision to the outcome.
struct PosCloseCase
{
    GlobalData data;
    PosText text = PosText::fromCode(QStringLiteral("pt"));
    QString key;
    std::optional<PosCloseRecord> record; // as stored (none: a close just posted, or unreadable)
    QString stored;                       // its text as stored (a part set aside keeps it whole)
    std::optional<PosCloseKind> kind;     // the close this press sends, when it sends one
    PosCloseFacts facts;
    PosCloseSeen seen;
    PosCloseKeeper::Posted posted;
    PosCloseKeeper::Known known;
    QStringList notes;               // beside a close that goes on
    std::optional<PosInvoice> found; // the cashier's choice: the document the question showed
    QStringList *gone = nullptr;     // at the start: the keys let go, unlisted after the pass

    PosCloseCheck check() const { return record ? record->check : kind ? kind->check : PosCloseCheck{}; }
    QString comId() const { return record ? record->comId : posted.comId; }
    bool partial() const { return check().partial; }
    QString ticket() const { return check().place.ticket; }
    PosCloseSale sale() const { return record ? record->sale : kind ? kind->sale : PosCloseSale{}; }
};

// The one executor of the decision: decides from the case's facts and carries out each verdict on
// the record and the server (a read, the very same request again, a note, a release) until an
// outcome is reached. None: the record was settled and let go, and whoever met it goes on.
[[nodiscard]] QCoro::Task<std::optional<PosCloseOutcome>> posCloseExecute(std::shared_ptr<PosCloseCase> c);
