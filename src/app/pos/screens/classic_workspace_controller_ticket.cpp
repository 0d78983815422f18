// The data path of the ticket controller: line changes, their queue, the ticket refresh and the
// reading and publication of the ticket.
#include "classic_command_code.h"
#include "classic_keypad.h"
#include "classic_workspace_controller.h"
#include "entities/entity_tax_id_service.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/row_fields.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_temporary_service.h"
#include "ticket_lines.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Returns the first non-empty value in the order of the names, so the list is a priority list. An
// empty field counts as missing: with Numero_Linha "" and Linha "3" the result is "3". Nothing is
// trimmed, so a field holding only blanks is returned.
QString firstPresent(const PosRow &row, std::initializer_list<const char16_t *> names)
{
    for (const char16_t *name : names) {
        const auto found = row.constFind(QString::fromUtf16(name));
        if (found != row.constEnd() && !found->isEmpty())
            return *found;
    }
    return {};
}

// The panel shows what agruparLinhas returns, while _ticketRows keeps the sorted rows themselves;
// the payment snapshot is built from those rows and not from this list.
QList<ClassicTicketLine> displayLines(const QList<LinhaPos> &sorted)
{
    QList<ClassicTicketLine> lines;
    for (const LinhaUI &line : agruparLinhas(sorted))
        lines.append({line.reference, line.description, line.details, line.quantity, line.totalCents});
    return lines;
}

QString compactJson(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace

// Checks the typed texts and builds one change, or returns the refusal text to show. It works only
// from its arguments and sends nothing; _insert decides what happens with either result.
std::variant<_ClassicPendingMutation, QString>
ClassicWorkspaceController::_lineChange(const ClassicArticle &article, const QString &table, const QString &mode,
                                        PosTerminal terminal, const QString &quantityText, const QString &priceText,
                                        const QString &discountText)
{
    if (table.trimmed().isEmpty())
        return vlTr(u"Selecione a mesa ou comanda."_s);
    const QString quantityTyped = quantityText.trimmed();
    // No typed quantity means one unit.
    const double quantity = quantityTyped.isEmpty() ? 1.0 : ClassicPosRepository::number(quantityTyped);
    // The negated comparison also refuses NaN, which no plain comparison would catch. Then 2.5
    // fails against its floor of 2, and the INT_MAX limit keeps the cast to int below within
    // range.
    if (!(quantity > 0) || quantity != std::floor(quantity) || quantity > double(INT_MAX))
        return vlTr(u"O contrato SOAP atual aceita quantidades inteiras positivas."_s);
    const bool commandCardTerminal = terminal == PosTerminal::balcao || terminal == PosTerminal::varejo;

    _ClassicPendingMutation change;
    change.article = article;
    change.table = table.trimmed();
    change.command = mode;
    change.quantity = int(quantity);
    const QString priceTyped = priceText.trimmed();
    // A typed price goes out with a decimal point and two places, so 1.5 becomes "1.50"; an empty
    // one goes out as "0".
    change.price = priceTyped.isEmpty() ? u"0"_s : QString::number(ClassicPosRepository::number(priceTyped), 'f', 2);
    const QString discountTyped = discountText.trimmed();
    // The discount stays text and only its comma changes, "10,5" becoming "10.5". It is not parsed
    // here, so unlike the quantity it cannot cause a refusal.
    change.discount = discountTyped.isEmpty() ? u"0"_s : QString(discountTyped).replace(u',', u'.');
    // Position and version go together: balcao and varejo send "-1" with "2.0", the other
    // terminals "00" with "1.0". The reads and the commit of temporary lines pick "-1" or "00" by
    // commandCard().
    change.position = commandCardTerminal ? u"-1"_s : u"00"_s;
    change.version = commandCardTerminal ? u"2.0"_s : u"1.0"_s;
    // Chooses the route in _sendServerMutation: temporary lines for restaurante2 and varejo,
    // insertPOS for the others. It is independent of the position, since restaurante2 is
    // entry-only and still uses "00".
    change.entryOnly = terminal == PosTerminal::restaurante2 || terminal == PosTerminal::varejo;
    return change;
}

void ClassicWorkspaceController::_insert(const ClassicArticle &article, ClassicKeypad *keypad,
                                         const QString &positionText)
{
    // With no active table on a command-card terminal, the typed position is tried as the card
    // code. If it gives no code, _mesa stays as it was and _lineChange refuses the change for want
    // of a table.
    if (_activeMesa().isEmpty() && commandCard()) {
        if (const auto code = classicCommandCode(positionText))
            _mesa = *code;
    }
    // Without a keypad every text is empty, which _lineChange reads as quantity 1, price "0" and
    // discount "0".
    const auto value = [keypad](ClassicField field) { return keypad ? keypad->value(field) : QString(); };
    auto made = _lineChange(article, _activeMesa(), _mode, _terminal, value(ClassicField::quantity),
                            value(ClassicField::value), value(ClassicField::discount));
    if (const QString *refusal = std::get_if<QString>(&made)) {
        // The keypad keeps its texts so that the user can correct them.
        _fail(*refusal);
        return;
    }
    if (keypad)
        keypad->clear();
    // The change already holds the mode it was made with, so another mode applies to one accepted
    // change and the next starts again from "I". A refused change returns earlier and keeps its
    // mode.
    _mode = u"I"_s;
    if (_shown()) {
        _status.reset();
        _redraw();
    }
    _enqueueServerMutation(std::get<_ClassicPendingMutation>(std::move(made)));
}

// Adds a change at the end of the queue and starts the drain if none is running. A running drain
// finds the new change by itself when its loop comes round.
void ClassicWorkspaceController::_enqueueServerMutation(_ClassicPendingMutation change)
{
    // pending counts the changes waiting or being sent and goes down again; queued only grows and
    // numbers the changes from 1, so it can be compared with completed to know how far the queue
    // has got.
    ++_queue->pending;
    change.serial = ++_queue->queued;
    _queue->waiting.append(std::move(change));
    // The returned task is dropped on purpose of the flow: a QCoro coroutine runs on without its
    // handle. Starting a second drain while one runs would send two changes at the same time.
    if (!_queue->running && _queue->mayStartNext())
        _drainQueue(_queue, QPointer<ClassicWorkspaceController>(this), _data);
}

// Holds may nest. Only the outermost one records the mark: with 5 changes queued at that moment
// heldAfter is 5, and a change numbered 6 added later does not move it. _drainServerQueueForClose
// waits up to this mark.
ClassicQueueHold::ClassicQueueHold(ClassicWorkspaceController *controller)
    : _queue(controller->_queue), _controller(controller), _data(controller->_data)
{
    if (_queue->holds++ == 0)
        _queue->heldAfter = _queue->queued;
}

// Only the release of the last hold restarts the queue. If a drain is still running, it goes on by
// itself and must not be doubled.
ClassicQueueHold::~ClassicQueueHold()
{
    if (--_queue->holds > 0)
        return;
    // The changes that waited go now, whether or not the workspace is still open.
    if (!_queue->running && _queue->mayStartNext())
        ClassicWorkspaceController::_drainQueue(_queue, _controller, _data);
}

// Takes the queue by shared pointer and the data by value, so the changes still go out after the
// controller is destroyed. The controller is a QPointer and must be tested after each wait.
QCoro::Task<> ClassicWorkspaceController::_drainQueue(std::shared_ptr<ClassicMutationQueue> queue,
                                                      QPointer<ClassicWorkspaceController> controller, GlobalData data)
{
    // Set before the first wait, so that a change added during a send sees a drain at work and
    // only joins the list.
    queue->running = true;
    // The condition is asked again after each send, because holds and new changes can arrive
    // during the wait.
    while (queue->mayStartNext()) {
        _ClassicPendingMutation change = queue->waiting.takeFirst();
        // Each change is sent only once the one before it has completed, whatever its outcome.
        co_await _sendServerMutation(std::move(change), data, controller);
        // Failed changes count as completed too, since _sendServerMutation catches its exceptions.
        // One escaping from there would leave running set, and no later change would start a
        // drain.
        ++queue->completed;
        if (queue->pending > 0)
            --queue->pending;
        // Asked for only when nothing is pending, because _refreshTick puts off its read while
        // changes remain.
        if (queue->pending == 0 && controller)
            controller->_scheduleTicketRefresh();
        // Emitted after every change and not only at the end; _drainServerQueueForClose wakes on
        // it and compares the counters again.
        Q_EMIT queue->settled();
    }
    queue->running = false;
}

// Sends one change by the route its entryOnly flag names. The change is held by value in the
// coroutine, so its fields stay valid during the request even when the controller goes.
QCoro::Task<> ClassicWorkspaceController::_sendServerMutation(_ClassicPendingMutation change, GlobalData data,
                                                              QPointer<ClassicWorkspaceController> controller)
{
    try {
        if (change.entryOnly) {
            // The serial is taken before the request, so a read started later has a higher one and
            // this reply cannot replace its result. Without a controller the 0 is never used for
            // publishing.
            const quint64 serial = controller ? ++controller->_readSerial : 0;
            auto inserting = PosTemporaryService::insertTemporary(change.command, data, change.table, change.position,
                                                                  change.quantity, change.article.code, change.price,
                                                                  change.discount);
            const PosTemporaryResult result = co_await std::move(inserting);
            // The table goes along with the lines: if the user moved to another table during the
            // request, _mayPublish drops them.
            if (controller && controller->_shown())
                controller->_applyTemporaryLines(result.lines(), serial, change.table);
        } else {
            auto inserting = PosService::insertPOS(data, change.command, change.table, change.position, change.quantity,
                                                   change.article.code, change.version, change.price, change.discount);
            const auto reply = co_await std::move(inserting);
            // A reply can arrive and still report a failure; what this check throws is handled by
            // the catch below like a failed request.
            ClassicPosRepository::requireNoFault(reply);
            // The insertPOS reply is not used for the lines, so the panel gets them from a fresh
            // read.
            if (controller)
                controller->_scheduleTicketRefresh();
        }
    } catch (...) {
        // Not repeated: the refresh after the queue empties shows what the server really holds.
        if (controller && controller->_shown())
            controller->_fail(controller->_failureText(std::current_exception()));
    }
}

void ClassicWorkspaceController::_scheduleTicketRefresh()
{
    if (!_shown())
        return;
    // The flag remembers a request made while a read is running. _refreshTick clears it before
    // reading and looks at it afterwards, so such a request leads to one more read.
    _refreshRequested = true;
    _refreshTimer.start(VlTimings::current().ticketRefresh);
}

QCoro::Task<> ClassicWorkspaceController::_refreshTick()
{
    if (!_shown())
        co_return;
    // A read now could lack the changes still in the queue, or run beside another read, so the
    // tick only puts itself off.
    if (_queue->pending > 0 || _refreshRunning) {
        _scheduleTicketRefresh();
        co_return;
    }
    QPointer<ClassicWorkspaceController> self(this);
    _refreshRunning = true;
    // Cleared before the read and not after it; otherwise a request arriving during the read would
    // be lost.
    _refreshRequested = false;
    try {
        co_await _ticket();
    } catch (...) {
        // A timer-started read that fails is not shown; the panel keeps what it showed.
    }
    // The wait may have outlived the controller, so no member may be touched before this test.
    if (!self)
        co_return;
    _refreshRunning = false;
    if (_shown() && _refreshRequested)
        _scheduleTicketRefresh();
}

// Waits until the changes queued so far have completed. True means the close may go on; false
// means the workspace is gone or no longer shown, or that more changes came in during the wait.
QCoro::Task<bool> ClassicWorkspaceController::_drainServerQueueForClose()
{
    // The local copy keeps the queue alive during the wait, even if the controller is destroyed.
    const std::shared_ptr<ClassicMutationQueue> queue = _queue;
    const bool held = queue->holds > 0;
    // Under a hold the target is the mark of the outermost hold, because later changes go out on
    // its release and waiting for them could block the holder. With heldAfter 5 and queued 7, the
    // wait ends at completed 5.
    const quint64 target = held ? queue->heldAfter : queue->queued;
    if (queue->completed >= target)
        co_return true;
    QPointer<ClassicWorkspaceController> self(this);
    _busy = true;
    _status = vlTr(u"A terminar pedidos pendentes..."_s);
    _redraw();
    // The signal comes once per change, so one wake-up does not mean that the target is reached.
    while (queue->completed < target)
        co_await qCoro(queue.get(), &ClassicMutationQueue::settled);
    if (!self || !_shown())
        co_return false;
    // Under a hold, later changes are expected to remain pending and do not stop the close.
    // Without one they mean that the ticket is still changing.
    if (!held && queue->pending > 0) {
        // Changes were added meanwhile; the status keeps the pending text.
        _busy = false;
        _redraw();
        co_return false;
    }
    _status.reset();
    _redraw();
    _busy = false;
    _redraw();
    co_return true;
}

std::optional<QDateTime> ClassicWorkspaceController::_ticketDate(const PosRow &row)
{
    // The names are tried in order, and a value that cannot be read as a date does not end the
    // search: the next name gets its turn.
    for (const char16_t *name : {u"Data_Talao", u"DataTalao", u"Data_Abertura", u"DataAbertura", u"Data"}) {
        QString value = row.value(QString::fromUtf16(name)).trimmed();
        if (value.isEmpty())
            continue;
        // The server may separate day and time with a blank, where the ISO form read below has a
        // T.
        value.replace(u' ', u'T');
        if (auto date = _isoDateTime(value))
            return date;
    }
    return std::nullopt;
}

// Tries the ISO form with milliseconds, then without, and last a day alone, which is taken at the
// start of that day. Text that fits none gives nothing instead of an invalid date.
std::optional<QDateTime> ClassicWorkspaceController::_isoDateTime(const QString &text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (day.isValid())
            date = day.startOfDay();
    }
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> ClassicWorkspaceController::_ticketDateFromRows(const QList<PosRow> &rows)
{
    for (const PosRow &row : rows) {
        if (auto date = _ticketDate(row))
            return date;
    }
    return std::nullopt;
}

// Serials come from one counter shared by the reads and the entry inserts. If 4 and 5 are under
// way and 5 publishes first, 4 is dropped when it arrives because 4 is not above 5.
bool ClassicWorkspaceController::_mayPublish(quint64 serial, const QString &table) const
{
    // An older read never overwrites a newer one, and a read of another table never shows here.
    return _shown() && serial > _publishedSerial && table == _activeMesa();
}

// Reads the active table and publishes it. Entry-only terminals need one read of temporary lines;
// the others find the ticket, read its lines and then publish lines, totals, customer and waiting
// time in one stretch without a wait. Failures are thrown to the caller: _refreshTick swallows
// them, the startup lets them through.
QCoro::Task<> ClassicWorkspaceController::_ticket()
{
    const QString table = _activeMesa();
    if (table.isEmpty())
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    // Table, serial and data are fixed before the first wait, so the whole read concerns one table
    // even if the user changes it meanwhile.
    const quint64 serial = ++_readSerial;
    const GlobalData data = _data;

    if (entryOnly()) {
        auto reading = PosTemporaryService::readTemporary(data, table, commandCard() ? u"-1"_s : u"00"_s);
        const PosTemporaryResult result = co_await std::move(reading);
        if (self)
            _applyTemporaryLines(result.lines(), serial, table);
        co_return;
    }

    const PosText text = _text();
    const QString documentType = _companyDocumentType;
    auto readingTable = PosService::getMesaTalao(data, table, commandCard());
    const auto tableReply = co_await std::move(readingTable);
    if (!tableReply)
        throw PosStateException(VlShownText(text.ui(u"ticketConfirmFailed"_s)));
    QList<PosRow> rows = ClassicPosRepository::rows(*tableReply);
    // When the table's own reply has no rows, the list of open tables is read instead. Its rows
    // may concern other tables, hence the table passed to openTicket. No reply here is tolerated,
    // and the ticket then counts as not found.
    if (rows.isEmpty()) {
        auto readingOpen = PosService::getMesasAbertas(data);
        if (const auto open = co_await std::move(readingOpen))
            rows = ClassicPosRepository::rows(*open);
    }
    const std::optional<PosRow> ticketRow = ClassicPosRepository::openTicket(rows, table, documentType);
    QString ticketNumber = ticketRow ? ticketRow->value(u"Talao"_s) : QString();
    std::optional<QDateTime> ticketDate = ticketRow ? _ticketDate(*ticketRow) : std::nullopt;

    QList<PosRow> lineRows;
    if (!ticketNumber.isEmpty()) {
        auto readingTicket = PosService::getTalaoCompleto(data, ticketNumber, u"1.0"_s);
        if (const auto full = co_await std::move(readingTicket))
            lineRows = ClassicPosRepository::rows(*full);
    }
    // Reached when no ticket number was found or the full ticket gave no rows. Here a missing
    // reply is an error, because going on would publish an empty ticket that nobody has read.
    if (lineRows.isEmpty()) {
        auto readingLines = PosService::getMesaLinhas(data, table);
        const auto lines = co_await std::move(readingLines);
        if (!lines)
            throw PosStateException(VlShownText(text.ui(u"ticketLinesConfirmFailed"_s)));
        lineRows = ClassicPosRepository::rows(*lines);
    }
    if (!ticketDate)
        ticketDate = _ticketDateFromRows(lineRows);

    // Amounts are summed as whole cents in arbitrary-size integers, so there is neither rounding
    // nor overflow. The three sums come from separate fields; the total is not calculated from
    // subtotal and tax.
    mpz_class subtotal;
    mpz_class tax;
    mpz_class total;
    QList<LinhaPos> read;
    for (const PosRow &row : std::as_const(lineRows)) {
        // The last non-empty number in the rows wins, also over the one found with the table. This
        // stands before the skip below, so even a row without an article can supply it.
        if (const QString talao = row.value(u"Talao"_s); !talao.isEmpty())
            ticketNumber = talao;
        const QString reference = row.value(u"Referencia"_s);
        QString description = row.value(u"Descricao"_s);
        if (description.isEmpty())
            description = reference;
        const QString details = firstPresent(row, {u"Flavours", u"Flavour", u"Flavor"});
        // A row with no reference, description or details is left out of both the lines and the
        // sums.
        if (reference.isEmpty() && description.isEmpty() && details.isEmpty())
            continue;
        total += PosInvoiceAmount::cents(row.value(u"Valor_Linha_Total"_s));
        subtotal += PosInvoiceAmount::cents(row.value(u"Valor_Linha"_s));
        tax += PosInvoiceAmount::cents(row.value(u"Valor_Imposto"_s));
        LinhaPos line;
        line.numeroLinha = firstPresent(row, {u"Numero_Linha", u"Numero_Linha_Talao", u"Linha"});
        line.numeroLinhaDocumento = row.value(u"Numero_Linha_Documento"_s);
        line.referencia = reference;
        line.descricao = description;
        // The "0" stands in only for a field that is missing; one that is present but empty stays
        // empty.
        line.quantidade = row.value(u"Quantidade"_s, u"0"_s);
        line.valor = row.value(u"Valor"_s, u"0"_s);
        line.valorLinhaTotal = row.value(u"Valor_Linha_Total"_s, u"0"_s);
        line.percentagemImposto = firstPresent(row, {u"Iva", u"Taxa_Imposto"});
        line.flavours = details;
        read.append(line);
    }
    const QList<LinhaPos> sorted = ordenarLinhasPorNumero(read);
    QList<ClassicTicketLine> display = displayLines(sorted);

    // Several waits lie behind this point. The controller is tested first, then whether this read
    // is still the newest for the table on screen; nothing above has changed what is shown.
    if (!self || !_mayPublish(serial, table))
        co_return;
    _publishedSerial = serial;
    // _updateTicketPanel announces only the lines and totals, so the old waiting time, VAT number
    // and customer name are kept to tell whether a redraw is needed too.
    const auto shownBefore = std::make_tuple(_waitingSince, _vatNumber, _customer ? _customer->name : QString());
    // Going from ticket "12" to "13" drops the customer of "12", which the next call might
    // otherwise keep. Going from no number to "12" keeps a customer already present.
    if (!_ticketNumber.isEmpty() && _ticketNumber != ticketNumber) {
        _customer.reset();
        _vatNumber.clear();
    }
    _applyTicketCustomerInfo(ticketRow, lineRows);
    _ticketRows = sorted;
    _ticketNumber = ticketNumber;
    // The ticket's own date comes first, then the time already running, and only then the present
    // moment, so repeated reads without a date do not restart the waiting time.
    if (!display.isEmpty())
        _waitingSince = ticketDate ? ticketDate : (_waitingSince ? _waitingSince : VlClock::current().now());
    else
        _waitingSince.reset();
    _updateTicketPanel(std::move(display), subtotal, tax, total);
    // The lines and the waiting time (and customer) of one read are shown together.
    if (shownBefore != std::make_tuple(_waitingSince, _vatNumber, _customer ? _customer->name : QString()))
        _redraw();
}

// Takes the customer from the first row that names one, looking at the ticket row before the
// lines. All its fields come from that single row, apart from the e-mail, so two customers are
// never mixed.
void ClassicWorkspaceController::_applyTicketCustomerInfo(const std::optional<PosRow> &ticketRow,
                                                          const QList<PosRow> &rows)
{
    const QString country = _companyCountry();
    QList<PosRow> candidates;
    if (ticketRow)
        candidates.append(*ticketRow);
    candidates.append(rows);

    QString vat;
    QString entity;
    QString name;
    QString email;
    for (const PosRow &row : std::as_const(candidates)) {
        const QString rowVat = firstFilledField(
            row, {u"Contribuinte", u"VatNumber", u"NIF", u"Nif", u"NIF_Cliente", u"Cliente_Contribuinte"});
        const QString rowEntity = firstFilledField(row, {u"Entidade", u"Cliente", u"Codigo_Entidade", u"Entity"});
        const QString rowName =
            firstFilledField(row, {u"Nome", u"Nome_Cliente", u"Cliente_Nome", u"Descricao_Entidade", u"Description"});
        QString rowEmail = firstFilledField(
            row, {u"Email", u"E_mail", u"E-mail", u"Mail", u"Correio_Electronico", u"Correio_Eletronico"});
        // The e-mail already known is kept only if the row names the same customer, by code or by
        // tax number. Both numbers are normalised first, so a difference in writing need not
        // count.
        if (rowEmail.isEmpty() && _customer) {
            const bool sameCode = !rowEntity.isEmpty() && _customer->code.trimmed() == rowEntity;
            const bool sameVat = !rowVat.isEmpty() && EntityTaxIdService::normalize(country, _customer->taxId) ==
                                                          EntityTaxIdService::normalize(country, rowVat);
            if (sameCode || sameVat)
                rowEmail = _customer->email;
        }
        // An e-mail alone does not identify a customer, so the search goes on past such a row.
        if (!rowVat.isEmpty() || !rowEntity.isEmpty() || !rowName.isEmpty()) {
            vat = rowVat;
            entity = rowEntity;
            name = rowName;
            email = rowEmail;
            break;
        }
    }
    // These two record what the rows say, even when the test below keeps the present customer.
    _ticketEntity = entity;
    _ticketVat = vat;
    // A present customer with a code is not replaced by a row whose entity is empty, "0" or
    // "99999990"; _vatNumber stays as well.
    if (_customer && !_customer->code.trimmed().isEmpty() &&
        (entity.isEmpty() || entity == u"0"_s || entity == u"99999990"_s))
        return;
    _vatNumber = vat;
    // A row with only a tax number sets _vatNumber but leaves no customer.
    if (!entity.isEmpty() || !name.isEmpty())
        _customer = PosEntitySearchResult{entity, name.isEmpty() ? u"Consumidor final"_s : name, vat, email};
    else
        _customer.reset();
}

void ClassicWorkspaceController::_updateTicketPanel(QList<ClassicTicketLine> lines, std::optional<mpz_class> subtotal,
                                                    std::optional<mpz_class> tax, std::optional<mpz_class> total)
{
    _lines = std::move(lines);
    _subtotal = std::move(subtotal);
    _tax = std::move(tax);
    _total = std::move(total);
    // Built from the members because the parameters have been moved from. The state is updated
    // even when the workspace is not shown; only the signal is left out.
    _ticketPanel = ClassicTicketPanelData{_lines, _subtotal, _tax, _total};
    if (_shown())
        Q_EMIT ticketPanelChanged();
}

// Publishes temporary lines from a read or from an entry insert. Only a total is summed; subtotal
// and tax are passed as absent, not as zero, and ticket number and customer stay untouched.
void ClassicWorkspaceController::_applyTemporaryLines(const QList<LinhaPos> &lines, quint64 serial,
                                                      const QString &table)
{
    if (!_mayPublish(serial, table))
        return;
    _publishedSerial = serial;
    _ticketRows = ordenarLinhasPorNumero(lines);
    QList<ClassicTicketLine> display = displayLines(_ticketRows);
    mpz_class total;
    for (const LinhaPos &line : std::as_const(_ticketRows))
        total += PosInvoiceAmount::cents(line.valorLinhaTotal);
    const std::optional<QDateTime> waitingBefore = _waitingSince;
    if (!display.isEmpty()) {
        // No date is taken from these lines, so the time starts when the first lines are shown and
        // is kept until the table is empty.
        if (!_waitingSince)
            _waitingSince = VlClock::current().now();
    } else {
        _waitingSince.reset();
    }
    _updateTicketPanel(std::move(display), std::nullopt, std::nullopt, total);
    if (waitingBefore != _waitingSince)
        _redraw();
}

// Gives a text that changes when the table, ticket, total or a row's compared fields change. For
// table "5", ticket "12", no total and no rows it is ["5","12",null,[]].
QString ClassicWorkspaceController::_paymentTicketSnapshot() const
{
    QStringList keys;
    keys.reserve(_ticketRows.size());
    for (const LinhaPos &line : _ticketRows)
        keys.append(
            compactJson({line.numeroLinha, line.referencia, line.quantidade, line.valor, line.valorLinhaTotal}));
    // Sorted so that the same rows in another order give the same text.
    keys.sort();
    // The total goes in as an exact decimal number, never through a double.
    const QString total = _total ? PosInvoiceAmount::formatCents(*_total).replace(u',', u'.') : u"null"_s;
    const QString head = compactJson({_activeMesa(), _ticketNumber});
    // The head's closing bracket is cut off, the total and the row keys are appended, and the
    // bracket is put back.
    return head.chopped(1) + u',' + total + u',' + compactJson(QJsonArray::fromStringList(keys)) + u']';
}

// Commits the temporary lines and returns them for display; the panel itself is not changed here.
// An entry known not to be made and an entry of unknown outcome end in different messages, because
// repeating the second could register it twice.
QCoro::Task<QList<ClassicTicketLine>> ClassicWorkspaceController::_commitTemporaryEntry()
{
    // A table the request cannot carry is refused here, before anything is sent.
    (void)PosTemporaryService::normalizeTable(_activeMesa());
    // Taken before the wait: the controller may be gone when the reply comes.
    const PosText text = _text();
    auto committing = PosTemporaryService::commitTemporary(_data, _activeMesa(), commandCard() ? u"-1"_s : u"00"_s);
    std::optional<PosTemporaryResult> result;
    bool otherOperation = false;
    // Only these two exceptions are turned into messages for the operator; others go to the caller
    // unchanged.
    try {
        result = co_await std::move(committing);
    } catch (const PosEntryOtherOperationException &) {
        // This request was answered, as another operation: the commit was not made.
        otherOperation = true;
    } catch (const PosFormatException &) {
        // No reply acknowledged the commit, also after its resend: the server may have registered
        // it all the same. The operator is told so, and where to look, before committing again.
        result.reset();
    }
    if (otherOperation)
        throw PosStateException(vlTrNoop(u"A entrada ainda não foi registada."_s));
    if (!result) {
        // The way to the refresh, named by the labels of the key and the menu option it goes through.
        const QString refresh = text.ui(u"others"_s) + u" › "_s + text.ui(u"refreshTicket"_s);
        throw PosStateException(vlSourceText(u"O servidor não confirmou a entrada: pode ter sido registada. Antes de "
                                             u"a repetir, use {p0}: se as linhas desapareceram, a entrada foi "
                                             u"registada."_s,
                                             {{u"p0"_s, refresh}}));
    }
    co_return displayLines(ordenarLinhasPorNumero(result->lines()));
}
