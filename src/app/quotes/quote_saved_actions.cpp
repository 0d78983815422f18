// The quote screen's actions on a saved quote: its PDF shown and mailed, its cut sheet opened
// in the browser, and its conversion to an invoice.
#include "quotes/quote_screen_state.h"

#include "documents/document_print.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"
#include "quotes/quote_fiscal.h"
#include "quotes/quote_pdf.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
const auto notConfirmedText = u"O servidor não confirmou a operação."_s;
const auto busyText = u"A gravação já está em curso."_s;
const auto fileNotFound = u"Ficheiro não encontrado."_s;

VelmoraException quoteError(const QString &text)
{
    return VelmoraException(text, QString(VelmoraErrorCode::ServiceError));
}

// The result is pasted into a script as a call argument, which works because a JSON array is also
// a valid JavaScript expression.
QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A font that cannot be opened fails here, in the coroutine that prepares the input, so the PDF
// build is never started with that font missing.
QByteArray readFont(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VlFormatException(QuotePdf::fontFailure);
    return file.readAll();
}

// The conversion must take the whole text, so empty text, "1.5" and a number too large for 64 bits
// leave whole false. "12" passes; "0" and "-3" convert but fail the sign test.
bool isWholeAboveZero(const QString &text)
{
    bool whole = false;
    const qlonglong number = text.toLongLong(&whole);
    return whole && number > 0;
}
} // namespace

// Turns a report payload into PDF bytes in three steps: parse the saved quote held as text in its
// json field, ask the page for drawings and piece details, then hand everything to buildQuotePdf.
// Both report() and email() come through here. It throws when the saved state is malformed or the
// screen disappears during a page call, so callers get either a built document or an exception.
QCoro::Task<QByteArray> _QuoteScreenState::pdf(QJsonObject report)
{
    QPointer<_QuoteScreenState> self(this);
    QJsonObject saved;
    const QString json = quoteValueText(report.value(u"json"_s)).trimmed();
    // Blank json is accepted and leaves saved empty, which gives an empty item list further down.
    // Text that is present must parse as an object.
    if (!json.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw VlFormatException(error.errorString());
        if (!document.isObject())
            throw VlFormatException(u"O estado gravado do orçamento não é um objeto."_s);
        saved = document.object();
    }
    const QJsonValue itemsValue = saved.value(u"items"_s);
    // A missing items key counts as an empty list. A key that is there with another type, null
    // included, is refused.
    if (!itemsValue.isUndefined() && !itemsValue.isArray())
        throw VlFormatException(u"Os itens gravados do orçamento não são uma lista."_s);
    const QJsonArray items = itemsValue.toArray();

    QStringList drawings;
    QJsonArray details = items;
    // The page is optional: without a view the drawings stay empty and details keeps the saved
    // items themselves. The local QPointer is needed because the view can be destroyed during the
    // awaits while the screen lives on.
    if (QPointer<WebView> view = _view) {
        auto drawing = view->evaluate(u"vlQuoteDrawSaved("_s + compactJson(items) + u")"_s);
        const QVariant drawn = co_await std::move(drawing);
        // Both pointers are tested because the next step calls the view again.
        if (!self || !view)
            throw quoteError(u"Não foi possível carregar o editor."_s);
        const QJsonValue drawnValue = QJsonValue::fromVariant(drawn);
        if (drawnValue.isArray())
            for (const QJsonValue &one : drawnValue.toArray())
                drawings.append(quoteValueText(one));
        auto describing = view->evaluate(u"vlQuoteSavedDetails("_s + compactJson(items) + u")"_s);
        const QVariant described = co_await std::move(describing);
        // The view is not used after this point, so only the screen itself has to be alive.
        if (!self)
            throw quoteError(u"Não foi possível carregar o editor."_s);
        const QJsonValue detailValue = QJsonValue::fromVariant(described);
        // An answer that is not a list is ignored, and details stays as the saved items.
        if (detailValue.isArray())
            details = detailValue.toArray();
    }
    QList<QJsonObject> pieceDetails;
    for (const QJsonValue &one : std::as_const(details))
        if (one.isObject())
            pieceDetails.append(one.toObject());

    QuotePdfInput input;
    input.quoteReport = std::move(report);
    input.drawings = std::move(drawings);
    input.pieceDetails = std::move(pieceDetails);
    // The language is copied into the formatter because the formatter runs on the PDF's worker,
    // where this object must not be touched. Text that quoteNumber cannot read is formatted as
    // zero, with two decimals.
    const QString language = _session.uiLanguageCode();
    input.formatAmount = [language](const QJsonValue &value) {
        return vlFormatDecimal(quoteNumber(quoteValueText(value).trimmed()).value_or(mpq_class(0)), 2, language);
    };
    // _translator() returns a closure with its own copy of the table and language, so it meets the
    // same rule as formatAmount.
    input.translateText = _translator();
    input.regularFont = readFont(u":/assets/Roboto-Regular.ttf"_s);
    input.mediumFont = readFont(u":/assets/Roboto-Medium.ttf"_s);
    auto building = buildQuotePdf(std::move(input));
    co_return co_await std::move(building);
}

// Reads the report, builds the PDF and shows it in the preview dialog. Each stage can outlast the
// screen, so the pointer is tested again before the next one, and a closed screen ends the task
// without an error.
QCoro::Task<> _QuoteScreenState::report(QString documento)
{
    QPointer<_QuoteScreenState> self(this);
    auto reading = api().payload(u"Report"_s, VelmoraFields{{u"Documento"_s, documento}});
    QJsonObject quoteReport = co_await std::move(reading);
    if (!self)
        co_return;
    auto building = self->pdf(std::move(quoteReport));
    const QByteArray bytes = co_await std::move(building);
    // The dialogs are looked at only now, after the build, so the PDF is made even when there is
    // nowhere to show it.
    if (!self || !self->dialogs)
        co_return;
    // The document number forms the file name: "12" gives Orcamento_12.pdf.
    auto showing = self->dialogs->showPreview(bytes, u"Orcamento_"_s + documento + u".pdf"_s);
    co_await std::move(showing);
}

// Answers true only when the service confirmed the request. A cancelled question, absent dialogs
// or a screen closed before sending answer false, while a bad address or an unconfirmed request
// throws. _dispatch passes the result to the page as bloqueado.
QCoro::Task<bool> _QuoteScreenState::email(QString documento)
{
    QPointer<_QuoteScreenState> self(this);
    if (!dialogs)
        co_return false;
    auto asking = dialogs->askEmail();
    const std::optional<QString> address = co_await std::move(asking);
    if (!self || !address)
        co_return false;
    static const QRegularExpression oneAddress(u"^[^\\s@,;]+@[^\\s@,;]+\\.[^\\s@,;]+$"_s);
    if (!oneAddress.match(*address).hasMatch())
        throw quoteError(u"Indique um email válido."_s);

    auto reading = api().payload(u"Report"_s, VelmoraFields{{u"Documento"_s, documento}});
    QJsonObject quoteReport = co_await std::move(reading);
    if (!self)
        co_return false;
    // The stamp has to be taken before the report is moved into pdf(). It goes out with the mail,
    // so the service receives the stamp of the very report the PDF was built from.
    const QString stamp = quoteValueText(quoteReport.value(u"ReportStamp"_s));
    auto building = self->pdf(std::move(quoteReport));
    const QByteArray bytes = co_await std::move(building);
    if (!self)
        co_return false;
    auto sending = self->api().write(u"Email"_s, VelmoraFields{{u"Documento"_s, documento},
                                                              {u"Email"_s, *address},
                                                              {u"Pdf"_s, QString::fromLatin1(bytes.toBase64())},
                                                              {u"ReportStamp"_s, stamp}});
    const VelmoraRows rows = co_await std::move(sending);
    // One confirming row is enough, and an empty answer leaves this false.
    bool registered = false;
    for (const VelmoraRow &row : rows)
        registered = registered || row.value(u"Confirmado"_s) == "1"_L1;
    if (!registered)
        throw quoteError(u"O envio não foi confirmado."_s);
    // By now the request is registered, so a screen closed during the write loses only the message
    // and the answer is still true.
    if (self && self->dialogs)
        self->dialogs->showMessage(self->_t(u"Pedido de envio registado."_s));
    co_return true;
}

QCoro::Task<> _QuoteScreenState::_historyPdf(VelmoraRow row)
{
    QPointer<_QuoteScreenState> self(this);
    // The drawings come from the page.
    auto waiting = _ensureEditor();
    // report() draws through the page, so the editor has to be ready first. _ensureEditor() throws
    // when it does not become ready in time, and then no report is read.
    co_await std::move(waiting);
    if (!self)
        co_return;
    auto showing = self->report(row.value(u"Documento"_s));
    co_await std::move(showing);
}

// Finds the link of the row's cut file among the client's files and opens it. After the query
// returns only local values are read, so no guarded pointer is held; using a member after the
// await would call for one.
QCoro::Task<> _QuoteScreenState::_historyCut(VelmoraRow row)
{
    // Lower-cased here and compared with a lower-cased link below, so letter case never decides a
    // match.
    const QString name = row.value(u"Corte_Ficheiro"_s).toLower();
    if (name.isEmpty())
        throw quoteError(fileNotFound);
    QString client = row.value(u"Entidade"_s);
    // A row without a client falls back to the one chosen on the landing.
    if (client.isEmpty())
        client = chosenClient.value_or(QString());
    if (!_service)
        throw quoteError(notConfirmedText);
    auto reading = _service->execute(_session, u"Entity.File.Query"_s, VelmoraExecuteOptions().withQuery(client));
    const VelmoraRows rows = co_await std::move(reading);
    QStringList links;
    for (const VelmoraRow &file : rows) {
        const QString link = file.value(u"HL"_s);
        // This is a containment test, so "a1.pdf" also matches a link ending in "ba1.pdf".
        // Identical links are collected once, so a repeated row does not count as a second match.
        if (link.toLower().contains(name) && !links.contains(link))
            links.append(link);
    }
    // No match and several different matches are refused alike, since nothing here could tell
    // which file is meant.
    if (links.size() != 1)
        throw quoteError(fileNotFound);
    const QString link = links.constFirst();
    // A link without a scheme gets https, so "host/a1.pdf" becomes an https address. One that
    // already has a scheme keeps it, and the next test refuses it unless it is https.
    const QUrl address(link.contains(u"://"_s) ? link : u"https://"_s + link, QUrl::StrictMode);
    // A link carrying a user name or password is refused too, even if it is otherwise valid.
    if (!address.isValid() || address.scheme() != "https"_L1 || address.host().isEmpty() ||
        !address.userInfo().isEmpty())
        throw quoteError(u"O servidor não devolveu uma ligação HTTPS válida para o ficheiro."_s);
    auto opening = openPrintUri(address);
    co_await std::move(opening);
}

// Converts a saved quote in stages: read the document types on offer, let the user pick one, then
// write the conversion under the busy flag. Leaving the dialog changes nothing, and invoiced is
// emitted only after exactly one created document is confirmed.
QCoro::Task<> _QuoteScreenState::_historyInvoice(VelmoraRow row)
{
    QPointer<_QuoteScreenState> self(this);
    QString client = row.value(u"Entidade"_s);
    if (client.isEmpty())
        client = chosenClient.value_or(QString());
    auto reading = api().call(u"Query"_s, VelmoraFields{{u"Entidade"_s, client}, {u"Opcoes"_s, u"Facturar"_s}});
    const VelmoraRows rows = co_await std::move(reading);
    static const QStringList invoiceTypes{u"FT"_s, u"FR"_s, u"FS"_s};
    VelmoraRows offered;
    // A type is offered only if it is flagged for quotes, belongs to one of the three invoice
    // types and has a document type to send back on saving.
    for (const VelmoraRow &type : rows)
        if (type.value(u"Quote_Invoice"_s) == "1"_L1 && invoiceTypes.contains(type.value(u"InvoiceType"_s)) &&
            !type.value(u"Tipo_Documento"_s).isEmpty())
            offered.append(type);
    if (!self)
        co_return;
    if (offered.isEmpty())
        throw quoteError(u"Não existem tipos de faturação ativos para esta empresa."_s);
    if (!self->dialogs)
        co_return;
    auto asking = self->dialogs->askInvoiceType(offered);
    const std::optional<QString> type = co_await std::move(asking);
    if (!self || !type)
        co_return;
    // Tested after the dialog because another save may have begun while it was open. There is no
    // await between this test and setting the flag, so two operations cannot both pass.
    if (self->busy)
        throw quoteError(busyText);
    self->busy = true;
    Q_EMIT self->changed();
    VelmoraRow result;
    try {
        // The row's ReportStamp goes with the request, beside the quote number and the chosen
        // type.
        auto saving = self->api().write(u"Save"_s, VelmoraFields{{u"Accao"_s, u"Facturar"_s},
                                                                {u"Documento"_s, row.value(u"Documento"_s)},
                                                                {u"Tipo_Documento"_s, *type},
                                                                {u"ReportStamp"_s, row.value(u"ReportStamp"_s)}});
        const VelmoraRows answer = co_await std::move(saving);
        VelmoraRows confirming;
        // A row counts only with Confirmado "1" and a created number above zero. Exactly one such
        // row must remain, so an empty or ambiguous answer is reported as not confirmed.
        for (const VelmoraRow &created : answer)
            if (created.value(u"Confirmado"_s) == "1"_L1 && isWholeAboveZero(created.value(u"Documento_Criado"_s)))
                confirming.append(created);
        if (confirming.size() != 1)
            throw quoteError(notConfirmedText);
        result = confirming.constFirst();
        // Listeners of invoiced find the new document's number under Documento as well, not the
        // number of the quote.
        result.insert(u"Documento"_s, result.value(u"Documento_Criado"_s));
    } catch (...) {
        // The flag must be released on failure too, or later saves would be refused as busy. The
        // exception then continues to the caller.
        if (self) {
            self->busy = false;
            Q_EMIT self->changed();
        }
        throw;
    }
    if (!self)
        co_return;
    // The flag is cleared before invoiced is emitted, so whoever reacts to it finds the screen
    // idle.
    self->busy = false;
    Q_EMIT self->changed();
    Q_EMIT self->invoiced(result);
}
