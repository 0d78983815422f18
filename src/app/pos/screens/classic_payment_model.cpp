/*
 * Runs the payment page: it holds the customer, document type, series, amounts and payment parts
 * of one ticket and ends by emitting a payment request. Money is kept in whole cents and turned
 * into text for the amount field and the request. Actions that wait for the server test after the
 * wait that the model still exists and the page is open. finish() checks the customer, the origin
 * document, the payment and the series in that order, and closes the page once all of them pass. A
 * discount, a table join or a partial selection replaces the total or the lines, so the payment
 * parts start afresh.
 */
#include "classic_payment_model.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/customer_document_policy.h"
#include "pos/core/invoice/pos_invoice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_service.h"

#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString ui(const QString &key)
{
    return PosText::of().ui(key);
}

// A discount field: "," read as ".", nothing else cleaned; a text that is not a plain decimal
// number is missing.
std::optional<mpq_class> discountNumber(const QString &text)
{
    QString s = text;
    s.replace(u',', u'.');
    static const QRegularExpression decimal(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"_s);
    if (!decimal.match(s).hasMatch())
        return std::nullopt;
    return PosInvoiceAmount::read(s);
}

} // namespace

ClassicPaymentModel::ClassicPaymentModel(ClassicPaymentInputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs))
{
    _currentTotal = _inputs.totalCents;
    _currentLines = _inputs.lines;
    _documentType = _inputs.defaultDocumentType.trimmed().toUpper();

    // The workspace's customer: a generic one (no code, a code below 1, or the final consumer's
    // code under the consumer name) is not held.
    const QString code = _inputs.customerCode.trimmed();
    const bool consumerName = _inputs.customerName.trimmed().toLower() == u"consumidor final"_s;
    bool numeric = false;
    const qlonglong number = code.toLongLong(&numeric);
    // Code "0" is generic because it is below 1, while a code that is not a number, such as "A7",
    // is held.
    const bool generic = code.isEmpty() || (numeric && number < 1) || (code == u"99999990"_s && consumerName);
    if (_inputs.hasCustomer && !generic) {
        _customer = PosEntitySearchResult{code, _inputs.customerName, _inputs.taxId, _inputs.customerEmail};
        // The held customer's number counts as validated, so finish() does not look it up again
        // unless it is edited.
        _validatedTaxId = _inputs.taxId.trimmed();
    }
    // For the generic consumer the page starts with an empty tax number and name instead of the
    // placeholder ones.
    _taxId = generic && consumerName ? QString() : _inputs.taxId;
    _name = _customer ? _customer->name : (consumerName ? QString() : _inputs.customerName);
    _email = _customer ? _customer->email : _inputs.customerEmail;
    _seller = _inputs.defaultSeller.trimmed();
    _amountText = money(_currentTotal);
}

ClassicPaymentModel::~ClassicPaymentModel() = default;

void ClassicPaymentModel::start()
{
    (void)_loadSellers();
    (void)_loadWarehouses();
    (void)_loadSeries();
}

void ClassicPaymentModel::close()
{
    // Waiting coroutines test this flag when they resume and then leave the page's state alone.
    _closed = true;
}

void ClassicPaymentModel::_redraw()
{
    if (_open())
        Q_EMIT changed();
}

void ClassicPaymentModel::_show(const QString &text)
{
    if (_open())
        Q_EMIT message(text);
}

// --- money

mpz_class ClassicPaymentModel::parseMoney(const QString &text)
{
    return PosInvoiceAmount::cents(text);
}

QString ClassicPaymentModel::money(const mpz_class &cents)
{
    return PosInvoiceAmount::formatCents(cents);
}

// The request and the payment parts carry a dot where the page shows a comma: "12,50" becomes
// "12.50".
QString ClassicPaymentModel::sentMoney(const mpz_class &cents)
{
    QString text = money(cents);
    text.replace(u',', u'.');
    return text;
}

// An unknown code is shown as itself in capitals, and an empty one gets the general payment label.
QString ClassicPaymentModel::paymentLabel(const QString &code)
{
    const QString type = code.trimmed().toUpper();
    if (type == u"N"_s)
        return ui(u"cash"_s);
    if (type == u"M"_s)
        return ui(u"multibanco"_s);
    if (type == u"V"_s)
        return ui(u"visa"_s);
    if (type == u"C"_s)
        return ui(u"cheque"_s);
    return type.isEmpty() ? ui(u"payment"_s) : type;
}

// A partial selection replaces the ticket total as the amount to pay.
mpz_class ClassicPaymentModel::payableTotal() const
{
    if (_partialLines.isEmpty())
        return _currentTotal;
    return PosPartialCloseLine::selectedTotalCents(_partialLines);
}

mpz_class ClassicPaymentModel::paymentPartsTotal() const
{
    mpz_class sum = 0;
    for (const PosInvoicePaymentPart &part : _paymentParts)
        sum += parseMoney(part.amount);
    return sum;
}

namespace {

// Within 0 and the payable total; a negative total leaves 0.
mpz_class limited(const mpz_class &value, const mpz_class &payable)
{
    mpz_class result = value < payable ? value : payable;
    return result < 0 ? mpz_class(0) : result;
}

} // namespace

// What would still be open if the typed amount were accepted: with 1000 cents payable, 400 in
// parts and 250 typed, 350 remain.
mpz_class ClassicPaymentModel::remainingAmount() const
{
    const mpz_class payable = payableTotal();
    return limited(payable - paymentPartsTotal() - typedAmount(), payable);
}

// Leaves the typed amount out, so that the amount can be compared with it: 1000 payable less 400
// in parts gives 600.
mpz_class ClassicPaymentModel::_dueAfterParts() const
{
    const mpz_class payable = payableTotal();
    return limited(payable - paymentPartsTotal(), payable);
}

// These types need the series, number and reason of an origin document before finish() accepts
// them.
bool ClassicPaymentModel::_isCreditNote(const QString &type)
{
    const QString t = type.trimmed().toUpper();
    return t == u"DB"_s || t == u"NC"_s;
}

// For these types finish() sends a zero amount and no payment parts.
bool ClassicPaymentModel::_isNoPaymentDocument(const QString &type)
{
    const QString t = type.trimmed().toUpper();
    return t == u"TL"_s || t == u"VM"_s;
}

// --- actions

void ClassicPaymentModel::selectDocumentType(const QString &code)
{
    _documentType = code.trimmed().toUpper();
    // The series of the previous type must not pass the check in finish(), so the list stays empty
    // until the new read fills it.
    _seriesList.clear();
    _series = u"A"_s;
    if (_isNoPaymentDocument(_documentType)) {
        _paymentType = u"N"_s;
        _paymentParts.clear();
        _amountText = u"0,00"_s;
    } else {
        _amountText = money(_dueAfterParts());
    }
    // The amount is only a proposal: the next digit replaces it instead of being added to it.
    _freshAmount = true;
    _redraw();
    (void)_loadSeries();
}

void ClassicPaymentModel::selectPayment(const QString &code)
{
    if (code == _paymentType)
        return;
    _paymentType = code;
    // Choosing a payment makes no sense on a document without one, so the type goes back to the
    // default and the full amount is proposed again.
    if (_isNoPaymentDocument(_documentType)) {
        _documentType = _inputs.defaultDocumentType.trimmed().toUpper();
        _amountText = money(payableTotal());
        _freshAmount = true;
        _seriesList.clear();
        _series = u"A"_s;
    }
    _redraw();
    (void)_loadSeries();
}

// Edits the amount field. With a fresh "12,50", the keys 5 , 2 0 give "5", "5,", "5,2" and "5,20",
// and a further digit is ignored. "C" leaves an empty field, which finish() reads as the exact
// amount due. Other keys do nothing.
void ClassicPaymentModel::press(const QString &key)
{
    if (key == u"C"_s) {
        _amountText.clear();
        _freshAmount = false;
    } else if (key == u","_s) {
        if (_freshAmount) {
            _amountText = u"0,"_s;
            _freshAmount = false;
        } else if (!_amountText.contains(u',')) {
            _amountText = _amountText.isEmpty() ? u"0,"_s : _amountText + u',';
        }
    } else if (key.size() == 1 && key.at(0).isDigit()) {
        if (_freshAmount) {
            _amountText = key;
            _freshAmount = false;
        } else {
            const qsizetype comma = _amountText.lastIndexOf(u',');
            const bool fullDecimals = comma >= 0 && _amountText.size() - comma - 1 >= 2;
            // At most twelve characters, comma included, and two decimals.
            if (_amountText.size() >= 12 || fullDecimals)
                return;
            _amountText += key;
        }
    } else {
        return;
    }
    _redraw();
}

// Stores the typed amount as one part and proposes the rest: with 10,00 due and 4,00 typed, the
// part is "4.00" and the field shows "6,00". An amount equal to what is due is allowed, a higher
// one is refused.
void ClassicPaymentModel::addPaymentPart()
{
    const mpz_class typed = typedAmount();
    if (typed > _dueAfterParts()) {
        _show(ui(u"paymentValueTooHigh"_s));
        return;
    }
    _paymentParts.append({_paymentType, paymentLabel(_paymentType), sentMoney(typed)});
    _amountText = money(_dueAfterParts());
    _freshAmount = true;
    _redraw();
}

void ClassicPaymentModel::removePaymentPart(int index)
{
    if (index < 0 || index >= _paymentParts.size())
        return;
    _paymentParts.removeAt(index);
    _redraw();
}

void ClassicPaymentModel::setSeller(const QString &seller)
{
    _seller = seller;
    _redraw();
}

void ClassicPaymentModel::setWarehouse(const QString &code)
{
    _warehouse = code;
    _redraw();
}

void ClassicPaymentModel::setOriginType(const QString &type)
{
    // An empty choice falls back to "VB", one of the two origin types that finish() accepts.
    _originType = type.isEmpty() ? u"VB"_s : type;
    _redraw();
}

void ClassicPaymentModel::setName(const QString &text)
{
    _name = text;
}

void ClassicPaymentModel::setTaxId(const QString &text)
{
    _taxId = text;
    // Must follow each edit, or a changed number could still pass as validated.
    _onTaxIdChanged(text);
}

void ClassicPaymentModel::setEmail(const QString &text)
{
    _email = text;
}

void ClassicPaymentModel::setSeries(const QString &text)
{
    _series = text;
}

void ClassicPaymentModel::setDiscountPercent(const QString &text)
{
    _discountPercent = text;
}

void ClassicPaymentModel::setDiscountValue(const QString &text)
{
    _discountValue = text;
}

void ClassicPaymentModel::setOriginSeries(const QString &text)
{
    _originSeries = text;
}

void ClassicPaymentModel::setOriginNumber(const QString &text)
{
    _originNumber = text;
}

void ClassicPaymentModel::setReason(const QString &text)
{
    _reason = text;
}

// Validates the page and emits the request, or shows the first reason against it and stays open.
// An amount below the total is not an error: it becomes a payment part, and the cashier goes on
// with the rest.
QCoro::Task<> ClassicPaymentModel::finish()
{
    // A running join or tax number check can still change the total or the customer, so nothing is
    // sent meanwhile.
    if (_closed || _joiningTables || _checkingTaxId)
        co_return;
    QPointer<ClassicPaymentModel> self(this);
    auto checking = _validateCustomerVat();
    const bool valid = co_await std::move(checking);
    if (!valid || !self || _closed)
        co_return;

    if (CustomerDocumentPolicy::requiresCustomer(_documentType)) {
        if (!_customer || !CustomerDocumentPolicy::hasCustomer(_customer->code)) {
            _show(ui(u"customer"_s) + u": "_s + ui(u"required"_s));
            co_return;
        }
        if (!CustomerDocumentPolicy::hasTaxId(_taxId)) {
            _show(ui(u"taxId"_s) + u": "_s + ui(u"required"_s));
            co_return;
        }
    }
    if (_isCreditNote(_documentType)) {
        // The tests run in order and the first that fails sets the text key; null means the origin
        // data is complete.
        const char16_t *refusal = nullptr;
        if (_originType != u"VB"_s && _originType != u"RC"_s)
            refusal = u"documentNumberingMissing";
        else if (_originSeries.trimmed().isEmpty())
            refusal = u"originalSeriesRequired";
        else if (_originNumber.trimmed().isEmpty())
            refusal = u"originalNumberRequired";
        else if (_reason.trimmed().isEmpty())
            refusal = u"creditNoteReasonRequired";
        if (refusal) {
            _show(ui(QString::fromUtf16(refusal)));
            co_return;
        }
    }

    const bool noPayment = _isNoPaymentDocument(_documentType);
    const mpz_class payable = payableTotal();
    QList<PosInvoicePaymentPart> parts = noPayment ? QList<PosInvoicePaymentPart>() : _paymentParts;
    const mpz_class typed = noPayment ? mpz_class(0) : typedAmount();
    // Change is given in cash: a card (or any other payment that is not cash) takes no more than
    // what is still due, or the customer would be charged what nobody hands back.
    if (typed > _dueAfterParts() && _partialLines.isEmpty() &&
        !PosInvoice::_isCash(_paymentType, paymentLabel(_paymentType))) {
        _show(ui(u"paymentOverOnlyInCash"_s));
        co_return;
    }
    // The typed amount joins the earlier parts for the request only; _paymentParts stays unchanged
    // in case a later check stops the sale.
    if (typed > 0 && _partialLines.isEmpty())
        parts.append({_paymentType, paymentLabel(_paymentType), sentMoney(typed)});
    // Paid is the sum of the parts if there are any, else the typed amount.
    mpz_class paid = 0;
    if (!parts.isEmpty()) {
        for (const PosInvoicePaymentPart &part : std::as_const(parts))
            paid += parseMoney(part.amount);
    } else if (!_amountText.isEmpty()) {
        paid = typed;
    } else {
        // An emptied amount stands for exactly the amount due.
        paid = payable;
    }
    // With 1000 cents payable and 400 typed, the 400 are stored as a part and the page stays open.
    // Typing the other 600 then makes the parts add up to 1000 and passes.
    if (!noPayment && payable > paid) {
        if (typed > 0)
            addPaymentPart();
        else
            _show(ui(u"paymentValueRequired"_s));
        co_return;
    }
    // Only the server's list says a series is missing: one still being read, or whose read
    // failed, says nothing of it, and the cashier reads which it is.
    const QString series = _series.trimmed();
    if (_loadingSeries) {
        _show(ui(u"seriesStillLoading"_s));
        co_return;
    }
    if (_seriesUnread) {
        // Starts a new read, so the next attempt can succeed without reopening the page.
        _show(ui(u"seriesNotRead"_s));
        (void)_loadSeries();
        co_return;
    }
    if (!_seriesList.contains(series)) {
        _show(ui(u"documentNumberingMissing"_s));
        co_return;
    }

    // Cash above the total is sent as handed over, so 20,00 for 10,00 stays 20,00. Without parts,
    // any other payment type sends the payable total: 15,00 typed by card for a partial selection
    // of 10,00 sends 10,00.
    mpz_class amount = paid;
    if (noPayment)
        amount = 0;
    else if (parts.isEmpty() && _paymentType != u"N"_s)
        amount = payable;
    ClassicPaymentRequest request;
    // With several parts, the first one gives the request its payment type.
    request.paymentType = noPayment ? u"N"_s : (parts.isEmpty() ? _paymentType : parts.first().typeCode);
    request.documentType = _documentType;
    request.series = series;
    request.customerName = _name.trimmed();
    request.customerEmail = _email.trimmed();
    request.amount = sentMoney(amount);
    request.taxId = _taxId.trimmed();
    request.customerCode = _customer ? _customer->code : QString();
    request.originType = _originType;
    request.originSeries = _originSeries.trimmed();
    request.originNumber = _originNumber.trimmed();
    request.reason = _reason.trimmed();
    request.paymentParts = parts;
    request.partialLines = _partialLines;
    // The page closes before the signal, so a listener that calls finish() again cannot send a
    // second request.
    _closed = true;
    Q_EMIT finished(request);
}

// --- discount, join, partial selection

void ClassicPaymentModel::_takeTicket(const ClassicTicketUpdate &update)
{
    // Parts and partial lines were chosen against the old total and lines, so they are dropped
    // with them.
    _currentTotal = update.totalCents;
    _currentLines = update.lines;
    _partialLines.clear();
    _paymentParts.clear();
    _amountText = money(_currentTotal);
    _freshAmount = true;
}

QCoro::Task<> ClassicPaymentModel::applyDiscount()
{
    if (_applyingDiscount || _closed)
        co_return;
    if (!_inputs.onDiscount) {
        Q_EMIT pendingRequested(ui(u"discounts"_s));
        co_return;
    }
    const std::optional<mpq_class> percent = discountNumber(_discountPercent);
    const std::optional<mpq_class> amount = discountNumber(_discountValue);
    // Exact fractions avoid rounding: 1250 cents is compared as 12.50.
    const mpq_class total(_currentTotal, 100);
    // Both fields must hold a number and exactly one must be above zero: 10 and 0 pass, while 0
    // and 0 or 10 and 5 are refused. The percentage ends at 100 and the value at the ticket total.
    const bool accepted = percent && amount && *percent >= 0 && *percent <= 100 && *amount >= 0 && *amount <= total &&
                          ((*percent > 0) != (*amount > 0));
    if (!accepted) {
        _show(vlTr(u"Indique um desconto em % OU valor e um talão ligado ao servidor."_s));
        co_return;
    }
    QPointer<ClassicPaymentModel> self(this);
    _applyingDiscount = true;
    _redraw();
    try {
        auto applying = _inputs.onDiscount(*percent, *amount);
        const ClassicTicketUpdate update = co_await std::move(applying);
        if (!self)
            co_return;
        if (_open()) {
            _takeTicket(update);
            // Both fields return to zero, so a second press does not apply the same discount
            // again.
            _discountPercent = u"0"_s;
            _discountValue = u"0"_s;
        }
    } catch (...) {
        if (!self)
            co_return;
        _show(VelmoraErrorText::forDisplay(std::current_exception()));
    }
    // Reached after success and after failure alike; otherwise no further discount could be
    // started.
    _applyingDiscount = false;
    _redraw();
}

QCoro::Task<> ClassicPaymentModel::joinTables()
{
    if (_joiningTables || _closed || !_inputs.onJoinTables)
        co_return;
    QPointer<ClassicPaymentModel> self(this);
    // Blocks a second join, and finish() as well, until this one has ended.
    _joiningTables = true;
    _redraw();
    bool failed = false;
    try {
        auto reading = PosService::getMesasAbertas(_inputs.data);
        const std::optional<QString> reply = co_await std::move(reading);
        if (!self || _closed)
            co_return;
        // The reply is checked for a fault before its rows are read.
        ClassicPosRepository::requireNoFault(reply);
        const QList<PosRow> candidates = ClassicPosRepository::joinTableCandidates(
            ClassicPosRepository::rows(*reply), _inputs.defaultDocumentType.trimmed().toUpper(), _inputs.ticket);
        std::optional<QStringList> chosen;
        if (_joinChooser) {
            auto choosing = _joinChooser(candidates);
            chosen = co_await std::move(choosing);
            if (!self || _closed)
                co_return;
        }
        // Without a chooser, or with nothing chosen, no join is requested and the ticket stays as
        // it is.
        if (chosen && !chosen->isEmpty()) {
            auto joining = _inputs.onJoinTables(*chosen);
            const ClassicTicketUpdate update = co_await std::move(joining);
            if (!self || _closed)
                co_return;
            _takeTicket(update);
        }
    } catch (...) {
        // The failure is only noted here because C++ does not allow co_await inside a catch
        // handler, and the dialog below has to be awaited.
        failed = true;
    }
    if (!self || _closed)
        co_return;
    if (failed) {
        // The failure's own text is the server's; the cashier sees the general one.
        const PosText text = PosText::of();
        if (_dialog) {
            try {
                auto showing = _dialog(text.ui(u"joinTables"_s), text.serverError());
                co_await std::move(showing);
            } catch (...) {
            }
            // The page may have been closed while the dialog was showing.
            if (!self || _closed)
                co_return;
        } else {
            _show(text.serverError());
        }
    }
    _joiningTables = false;
    _redraw();
}

QCoro::Task<> ClassicPaymentModel::selectPartial()
{
    if (_closed)
        co_return;
    if (!_inputs.onSelectPartial) {
        Q_EMIT pendingRequested(ui(u"partial"_s));
        co_return;
    }
    QPointer<ClassicPaymentModel> self(this);
    std::optional<QList<PosPartialCloseLine>> chosen;
    try {
        auto choosing = _inputs.onSelectPartial(_inputs.position, _currentLines);
        chosen = co_await std::move(choosing);
    } catch (...) {
        if (self)
            _show(VelmoraErrorText::forDisplay(std::current_exception()));
        co_return;
    }
    // A cancelled or empty choice keeps the previous selection, parts and amount.
    if (!self || _closed || !chosen || chosen->isEmpty())
        co_return;
    _partialLines = *chosen;
    // The parts were measured against the former amount, so payment starts again from the total of
    // the chosen lines.
    _paymentParts.clear();
    _amountText = money(payableTotal());
    _freshAmount = true;
    _redraw();
}
