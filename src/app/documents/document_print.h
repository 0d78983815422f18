#pragma once

#include "foundation/service/velmora_row.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// Query parameters of a report address, in the order they are written.
using PrintParameters = QList<QPair<QString, QString>>;

// Report addresses of the back-office's print pages, built from one row of a print query
// (Document.Print.Query, DebtReceipt.Print.Query, CurrentAccount.Print.Query). The address
// carries the session identifier the print server requires: it is never logged or shown.
// Every failure is a VlFormatException with the user's text.
namespace DocumentPrint {
inline const QString invalidServer = QStringLiteral("Servidor de impressão HTTPS inválido.");
inline const QString incompleteReply = QStringLiteral("Resposta de impressão incompleta: ");
inline const QString browserRefused = QStringLiteral("Não foi possível abrir o navegador para a impressão.");

// The row's Servidor, https in front when it names no scheme, checked: https, a host, no user
// information, no query (not even a bare "?") and no fragment.
QUrl serverAddress(const VelmoraRow &row);
// Whether an address may be shown or opened: https, a host and no user information.
bool isReportAddress(const QUrl &url);
// The address with the parameters as its query (UTF-8, percent-escaped, space as "+", an
// empty value written as its key alone).
QUrl withQuery(QUrl address, const PrintParameters &parameters);
// Fails with "Resposta de impressão incompleta: <field>." for the first field that is blank.
void requireFields(const VelmoraRow &row, const QStringList &fields);
} // namespace DocumentPrint

// s, e, t, d, p, c, r of a document report; Relatorio, Empresa, Documento, Tipo_Documento,
// Pais and Sessao required; c is the trimmed Codigo_Lingua, else "EN".
PrintParameters documentPrintParameters(const VelmoraRow &row);
QUrl documentPrintUri(const VelmoraRow &row);
QUrl debtPrintUri(const VelmoraRow &row);
QUrl currentAccountPrintUri(const VelmoraRow &row);

// Opens a report address in the system browser. Only an https address with a host and no user
// information is handed on; anything else, a refusal or a missing component fails with
// "Não foi possível abrir o navegador para a impressão.". allowHttp lets a caller that has
// checked the address itself (the kanban card's links) open http too.
[[nodiscard]] QCoro::Task<> openPrintUri(QUrl uri, bool allowHttp = false);

// The page that frames a report: the address, HTML-escaped, in a full-size frame titled
// "PDF". Fails with "Servidor de impressão HTTPS inválido." unless isReportAddress.
QString documentPreviewHtml(const QUrl &uri);
