#pragma once

#include "foundation/service/velmora_row.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>

// A read of the caller: an action and its query text, answering the reply rows.
using DocumentQuery = std::function<QCoro::Task<VelmoraRows>(QString action, QString query)>;
// A write of the caller (a declared write, VelmoraExecuteOptions::asWrite): an action, its query
// text and fields, answering the reply rows.
using DocumentExecute = std::function<QCoro::Task<VelmoraRows>(QString action, QString query, VelmoraFields fields)>;

// Whether the text, untrimmed, is exactly one address: at most 254 characters, a local part, one
// "@" and a domain holding a "."; no white space, ",", ";", "<" or ">" anywhere.
bool isSingleDocumentEmail(const QString &text);
// The valid addresses of a list, trimmed, a repeat in any letter case dropped (first form kept).
QStringList documentEmailRecipients(const QStringList &list);
// The addresses in fields named like an e-mail ("email" in the name without "_", "mail", "numero").
QStringList _emailsInRows(const VelmoraRows &rows);

// The addresses offered for one document: the customer's (Entity.Read, then each contact's
// methods), then the user's own. A blank entity is read from Document.Read first.
[[nodiscard]] QCoro::Task<QStringList> loadDocumentEmailRecipients(QString document, QString entity,
                                                                   DocumentQuery query, QString userEmail);

// Asks the back office to mail the documents (numbers separated by ",") to one address. Counts
// only on the full echo of the request; else "O servidor não respondeu." (SERVICE_ERROR).
// A bad list or address is refused unsent with "Pedido Velmora inválido." (INVALID_REQUEST).
[[nodiscard]] QCoro::Task<> sendDocumentEmail(QString documents, DocumentExecute execute, QString address);

// The numbers of a list separated by ",": trimmed, blanks and repeats dropped, order kept.
QStringList documentNumbers(const QString &list);
