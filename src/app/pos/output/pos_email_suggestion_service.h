#pragma once

#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One suggested recipient and the label of the source that found it.
struct PosEmailCandidate
{
    QString address;
    QString source;

    bool operator==(const PosEmailCandidate &) const = default;
};

// What the recipient dialog offers for one document, and what a later remember needs.
struct PosEmailSuggestionResult
{
    QList<PosEmailCandidate> candidates;
    bool customerFound = false;
    QString vatNumber; // normalised; empty when the invoice has none
};

// Ordered, case-insensitively unique list of valid addresses: an address stays under the
// first source that found it, in the form first found.
class _EmailCandidateCollector
{
public:
    void add(const QString &address, const QString &source);
    void addAll(const QStringList &addresses, const QString &source);
    const QList<PosEmailCandidate> &candidates() const { return _candidates; }

private:
    QList<PosEmailCandidate> _candidates;
    QSet<QString> _taken;
};

// The recipient addresses offered when mailing a POS document: the user, the generic entity
// "0", then the customer's record, or the server's document history and the addresses this
// device remembers for the VAT number.
class PosEmailSuggestionService
{
public:
    static constexpr int RememberedLimit = 8;

    // Source labels (Portuguese source texts, translated when shown).
    static QString userSource();
    static QString entityZeroSource();
    static QString customerRecordSource();
    static QString documentHistorySource();
    static QString rememberedSource();

    [[nodiscard]] static QCoro::Task<PosEmailSuggestionResult> resolve(GlobalData session, PosInvoice invoice);
    // Keeps the address for a VAT number without a customer record (newest first, at most
    // eight). Throws the preferences store's failure.
    [[nodiscard]] static QCoro::Task<> rememberManualEmail(QString address, PosEmailSuggestionResult result);

    // The preferences key of the addresses remembered for a normalised VAT number.
    static QString rememberedKey(const QString &vatNumber);

    static QString normalizeVat(const QString &text);
    static bool isValidEmailAddress(const QString &text);
    // The addresses in a server reply, in order, without case-insensitive repeats: elements
    // whose name holds "mail", also in escaped documents three levels down; a reply that is
    // not XML is searched as text.
    static QStringList emailsFromXmlResponse(const QString &reply);

    static bool _hasRealVat(const QString &vatNumber);
    // The code of the customer whose VAT number is exactly vatNumber; empty when none.
    [[nodiscard]] static QCoro::Task<QString> _findEntityByVat(GlobalData session, QString vatNumber);

private:
    [[nodiscard]] static QCoro::Task<> _addEntityEmails(GlobalData session, QString code,
                                                        _EmailCandidateCollector *collector, QString source);
    [[nodiscard]] static QCoro::Task<> _addEntityZeroEmails(GlobalData session, _EmailCandidateCollector *collector);
    [[nodiscard]] static QCoro::Task<> _addDocumentHistoryEmails(GlobalData session, QString vatNumber,
                                                                 _EmailCandidateCollector *collector);
    [[nodiscard]] static QCoro::Task<> _addLocalVatEmails(QString vatNumber, _EmailCandidateCollector *collector);
    [[nodiscard]] static QCoro::Task<QStringList> _rememberedList(QString vatNumber);
};
