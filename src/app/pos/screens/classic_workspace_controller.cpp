/*
 * Drives the sales workspace: _action turns a button's name into a flow, and the flows ask the
 * host for dialogs, send changes to the server and read the ticket back. _guarded reports what a
 * flow throws, while _run also holds the busy flag and so lets one server operation through at a
 * time. Because the controller may be destroyed or disposed during a wait, flows check a QPointer
 * and _shown() before going on. Flows that must see the server up to date drain the queue of
 * pending changes first. State changes end in _redraw, which emits changed().
 */
#include "classic_workspace_controller.h"

#include "classic_command_code.h"
#include "classic_keypad.h"
#include "entities/pos_vl_entity_service.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_temporary_service.h"
#include "pos/core/product_image_cache.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The document types the copy dialog offers, read through the POS entity client.
QCoro::Task<QList<PosRow>> documentTypeRows(GlobalData data)
{
    // The data is a by-value parameter, so it stays in the coroutine's frame for the whole wait.
    auto reading = PosVlEntityService::readLookup(u"Lookup.DocumentType"_s, data);
    const auto reply = co_await std::move(reading);
    // Must stay ahead of the next step, which dereferences the reply without a check of its own.
    ClassicPosRepository::requireNoFault(reply);
    co_return ClassicPosRepository::rows(*reply);
}

} // namespace

ClassicWorkspaceController::ClassicWorkspaceController(GlobalData data, PosTerminal terminal,
                                                       ClassicWorkspaceHost *host, QObject *parent)
    : QObject(parent), _data(std::move(data)), _terminal(terminal), _host(host),
      _queue(std::make_shared<ClassicMutationQueue>())
{
    // Each start gives a single tick, so a further refresh has to be armed again.
    _refreshTimer.setSingleShot(true);
    connect(&_refreshTimer, &QTimer::timeout, this, [this] { _refreshTick(); });
}

ClassicWorkspaceController::~ClassicWorkspaceController()
{
    dispose();
}

// May be called before destruction; the destructor calls it again, and a second call changes
// nothing.
void ClassicWorkspaceController::dispose()
{
    _disposed = true;
    _refreshTimer.stop();
}

void ClassicWorkspaceController::setLocaleCode(std::optional<QString> code)
{
    if (code == _localeCode)
        return;
    _localeCode = std::move(code);
    _redraw();
}

void ClassicWorkspaceController::setCategories(QList<ClassicCategory> categories)
{
    _categories = std::move(categories);
    _redraw();
}

void ClassicWorkspaceController::setMesa(const QString &mesa)
{
    _mesa = mesa;
    _redraw();
}

void ClassicWorkspaceController::setCustomerVat(const QString &vatNumber, std::optional<PosEntitySearchResult> customer)
{
    _vatNumber = vatNumber;
    _customer = std::move(customer);
    _redraw();
}

// Created at the first call and reused by later ones, so a controller that never needs it never
// builds it.
ClassicPosRepository &ClassicWorkspaceController::repository()
{
    if (!_repository)
        _repository = std::make_unique<ClassicPosRepository>(_data);
    return *_repository;
}

// On mesaZero terminals the table is "0" whatever _mesa holds. Elsewhere a blank _mesa gives an
// empty text, which the flows take as no table selected.
QString ClassicWorkspaceController::_activeMesa() const
{
    return mesaZero() ? u"0"_s : _mesa.trimmed();
}

// Trimmed and in capitals, so " es " gives "ES"; a blank country counts as "PT".
QString ClassicWorkspaceController::_companyCountry() const
{
    const QString country = _data.country().trimmed().toUpper();
    return country.isEmpty() ? u"PT"_s : country;
}

// The controller's own code wins over the configured one. An own code that is set but blank goes
// straight to "pt", without a look at the configured code.
PosText ClassicWorkspaceController::_text() const
{
    std::optional<QString> code = _localeCode ? _localeCode : PosLocaleController::configuredCode();
    if (!code || code->trimmed().isEmpty())
        code = u"pt"_s;
    return PosText::fromCode(*code);
}

void ClassicWorkspaceController::_redraw()
{
    if (_shown())
        Q_EMIT changed();
}

QString ClassicWorkspaceController::_failureText(std::exception_ptr error) const
{
    return VelmoraErrorText::forDisplay(error);
}

// The snack bar passes, but the text also stays in _status until something clears it, such as the
// start of the next _run.
void ClassicWorkspaceController::_fail(const QString &text)
{
    if (!_shown())
        return;
    _status = text;
    _redraw();
    if (_host)
        _host->showSnackBar(text);
}

// Runs one operation under the busy flag. A call made while another runs is dropped, not queued,
// so a _run nested inside an operation would do nothing; operations therefore await steps such as
// _ticket() directly. The status of the previous operation is cleared before the new one starts.
QCoro::Task<> ClassicWorkspaceController::_run(Action operation)
{
    if (_busy)
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    _busy = true;
    _status.reset();
    _redraw();
    std::exception_ptr failure;
    try {
        co_await operation();
    } catch (...) {
        // Only stored here: the controller may have gone during the wait, and that must be checked
        // before any member is used to show the failure.
        failure = std::current_exception();
    }
    if (!self || !_shown())
        co_return;
    // The failure is reported while the busy flag is still set, so a redraw caused by _fail
    // already shows the text but not yet an idle workspace.
    if (failure)
        _fail(_failureText(failure));
    _busy = false;
    _redraw();
}

// Reports failures like _run, but leaves the busy flag and the old status alone. Flows that open
// dialogs go through here because they call _run themselves for their server part, and that inner
// call would be dropped if the flow already held the flag.
QCoro::Task<> ClassicWorkspaceController::_guarded(Action flow)
{
    QPointer<ClassicWorkspaceController> self(this);
    std::exception_ptr failure;
    try {
        co_await flow();
    } catch (...) {
        // An expired session has already reached the transport's handler before the error came here.
        failure = std::current_exception();
    }
    if (failure && self)
        _fail(_failureText(failure));
}

QCoro::Task<> ClassicWorkspaceController::_notice(QString title, QString text)
{
    if (_host)
        co_await _host->notice(title, text);
}

// The names compared here are fixed keys, not translated texts; a name that matches no branch ends
// in the pending notice. Taps made while an operation runs are ignored.
QCoro::Task<> ClassicWorkspaceController::_action(QString name, QPointer<ClassicKeypad> keypad, QString positionText)
{
    if (_busy)
        co_return;
    static const QStringList notOnEntryTerminals{u"Entidades"_s, u"Contribuinte"_s, u"Histórico"_s, u"Relatórios"_s,
                                                 u"Copiar"_s,    u"Quick"_s,        u"Entrega"_s};
    // Entry-only terminals drop these names here, ahead of the branches, so the branches below
    // need no check of their own for them.
    if (entryOnly() && notOnEntryTerminals.contains(name))
        co_return;
    if (name.startsWith(u"Selecionar:"_s))
        co_return;
    if (mesaZero() && name == u"Mesa anterior"_s)
        co_return;

    QPointer<ClassicWorkspaceController> self(this);
    if (name == u"*"_s) {
        {
            const Action flow = [this, keypad] { return _calculator(keypad); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Artigos"_s) {
        {
            const Action flow = [this, keypad, positionText] { return _articleSearch(keypad, positionText); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Inserir referência"_s) {
        // The keypad is a QPointer and may be null, which counts like an empty reference: nothing
        // is inserted.
        const QString reference = keypad ? keypad->value(ClassicField::reference).trimmed() : QString();
        if (!reference.isEmpty())
            co_await _insertTyped(reference, reference, keypad, positionText);
    } else if (name == u"Ler código de barras"_s) {
        {
            const Action flow = [this, keypad, positionText] { return _barcode(keypad, positionText); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Entidades"_s) {
        if (_selectEntity) {
            const Action flow = _selectEntity;
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Inserir"_s || name == u"Eliminar"_s) {
        // The mode changes even when the reference field is empty. A reference already typed is
        // handed on at once under the new mode, so the mode must be set first.
        _mode = name == u"Inserir"_s ? u"I"_s : u"E"_s;
        _redraw();
        const QString reference = keypad ? keypad->value(ClassicField::reference).trimmed() : QString();
        if (!reference.isEmpty())
            co_await _insertTyped(reference, reference, keypad, positionText);
    } else if (name == u"Histórico"_s) {
        if (_host) {
            const Action flow = [this] { return _host->openHistory(_data); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Relatórios"_s) {
        if (_host) {
            const Action flow = [this] { return _host->openReports(_data); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Outros"_s) {
        {
            const Action flow = [this, keypad] { return _others(keypad); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Entrega"_s) {
        if (_host) {
            const Action flow = [this] { return _host->openDelivery(_data, _customer); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Copiar"_s) {
        {
            const Action flow = [this] { return _copy(); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Quick"_s || name == u"Fechar"_s) {
        // On command-card terminals the position text can supply the card, but only when none is
        // active, so a card already chosen is not replaced. It must be stored before _close
        // starts; a text that gives no code leaves the table empty.
        if (commandCard() && _activeMesa().isEmpty()) {
            if (const auto code = classicCommandCode(positionText)) {
                _mesa = *code;
                _redraw();
            }
        }
        // Both buttons run the same close flow and differ only in this flag.
        const bool quick = name == u"Quick"_s;
        {
            const Action flow = [this, positionText, quick] { return _close(positionText, quick); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else if (name == u"Elim. tudo"_s) {
        {
            const Action flow = [this] { return _deleteAll(); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    } else {
        {
            const Action flow = [this, name] { return _notice(name, _text().ui(u"originalButtonPending"_s)); };
            auto flowTask = _guarded(flow);
            co_await std::move(flowTask);
        }
    }
}

QCoro::Task<> ClassicWorkspaceController::_insertTyped(QString reference, QString name, QPointer<ClassicKeypad> keypad,
                                                       QString positionText)
{
    // Only the code and the description are filled; other fields keep their defaults. For a
    // reference typed on the keypad the callers pass it as the description too.
    ClassicArticle article;
    article.code = reference;
    article.description = name;
    _insert(article, keypad, positionText);
    co_return;
}

// Offers the current field's value to the multiplication dialog and enters the answer as key
// presses, so it passes through the keypad's own input handling: "36" arrives as "C", "3", "6".
QCoro::Task<> ClassicWorkspaceController::_calculator(QPointer<ClassicKeypad> keypad)
{
    if (!_host || !keypad)
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    const auto answer = co_await _host->multiplication(keypad->value(keypad->current()));
    // The keypad can disappear while the dialog is open, so it is checked again; a cancelled
    // dialog leaves the field as it was.
    if (!answer || !keypad)
        co_return;
    keypad->press(u"C"_s);
    for (const QChar c : *answer)
        keypad->press(QString(c));
}

QCoro::Task<> ClassicWorkspaceController::_articleSearch(QPointer<ClassicKeypad> keypad, QString positionText)
{
    if (!_host)
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    // The arguments are named before the wait: a conditional temporary inside a co_await
    // expression is miscompiled by the GCC this builds with (the tap crashed).
    const QString customerCode = _customer ? _customer->code : QString();
    auto searching = _host->searchArticle(_data, customerCode);
    const auto product = co_await std::move(searching);
    if (!product || !self || !_shown())
        co_return;
    co_await _insertTyped(product->reference, product->description, keypad, positionText);
}

QCoro::Task<> ClassicWorkspaceController::_barcode(QPointer<ClassicKeypad> keypad, QString positionText)
{
    if (!_host)
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    const auto code = co_await _host->scanBarcode();
    // A blank scan is treated like a cancelled one and ends without a notice.
    if (!code || code->trimmed().isEmpty() || !self || !_shown())
        co_return;
    auto searching = PosService::searchProdutos(_data, _customer ? _customer->code : QString(), *code);
    const auto reply = co_await std::move(searching);
    if (!self || !_shown())
        co_return;
    // No reply at all is handled like an empty result, so it leads to the notice that nothing was
    // found.
    const QList<ProdutoPos> products = reply ? parseProdutosFromXml(*reply) : QList<ProdutoPos>();
    // Only a single match is inserted. With two or more the code can't tell which article is
    // meant, so it shows a notice and adds nothing.
    if (products.size() == 1) {
        co_await _insertTyped(products.first().reference, products.first().description, keypad, positionText);
        co_return;
    }
    co_await _notice(vlTr(u"Código de barras"_s),
                     products.isEmpty() ? vlTr(u"Nenhum artigo encontrado para este código de barras."_s)
                                        : vlTr(u"Existe mais do que um artigo para este código de barras."_s));
}

QCoro::Task<> ClassicWorkspaceController::_others(QPointer<ClassicKeypad> keypad)
{
    if (!_host)
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    const PosText text = _text();
    // The first text of each pair is the key that the answer is compared with further down, the
    // second is its translation. Changing a key here without its comparison below would make the
    // option do nothing.
    QList<QPair<QString, QString>> options;
    options.append({u"Atualizar talão"_s, text.ui(u"refreshTicket"_s)});
    options.append({u"Renovar imagens"_s, text.ui(u"refreshImages"_s)});
    // The sales screen keeps its own "*" key and has no delivery key: both are reached from here.
    options.append({u"Calculadora"_s, text.ui(u"calculator"_s)});
    if (!entryOnly())
        options.append({u"Entrega"_s, text.ui(u"delivery"_s)});
    options.append({u"Configuração"_s, text.ui(u"configuration"_s)});
    options.append({u"Sair"_s, text.ui(u"exit"_s)});
    const auto choice = co_await _host->chooseOption(text.ui(u"others"_s), options);
    if (!choice || !self || !_shown())
        co_return;
    if (*choice == u"Atualizar talão"_s) {
        {
            // Goes through _run, so the refresh is skipped if another operation has started while
            // the options were open.
            const Action operation = [this] { return _ticket(); };
            auto operationTask = _run(operation);
            co_await std::move(operationTask);
        }
    } else if (*choice == u"Renovar imagens"_s) {
        co_await ProductImageCache::shared().clearAll();
        if (!self || !_shown())
            co_return;
        _redraw();
        if (_host)
            _host->showSnackBar(_text().ui(u"imagesRenewed"_s));
    } else if (*choice == u"Calculadora"_s) {
        co_await _calculator(keypad);
    } else if (*choice == u"Entrega"_s) {
        if (_host)
            co_await _host->openDelivery(_data, _customer);
    } else if (*choice == u"Configuração"_s) {
        if (_onConfigure)
            co_await _onConfigure();
    } else if (*choice == u"Sair"_s) {
        if (_onExit)
            co_await _onExit();
    }
}

// Copies an existing document into the active table's ticket. The queue is drained before the
// dialog opens, and the copy itself then runs as one busy operation, followed by a new read of the
// ticket.
QCoro::Task<> ClassicWorkspaceController::_copy()
{
    QPointer<ClassicWorkspaceController> self(this);
    // Must be read before the drain, since afterwards the count no longer tells whether changes
    // were waiting.
    const bool hadPending = _queue->pending > 0;
    // Taps made from here on reach the server after the copy.
    const ClassicQueueHold hold(this);
    const bool drained = co_await _drainServerQueueForClose();
    if (!drained || !self || !_shown())
        co_return;
    const QString table = _activeMesa();
    if (table.isEmpty()) {
        co_await _notice(vlTr(u"Copiar documento"_s), vlTr(u"Selecione primeiro um talão aberto."_s));
        co_return;
    }
    if (!_host)
        co_return;
    // The loader captures this copy and not the controller, so it can still run if the controller
    // goes while the dialog is open.
    const GlobalData data = _data;
    // Named, not temporaries of the await: g++ 12 may destroy those twice.
    const ClassicWorkspaceHost::DocumentTypeRowsLoader loader = [data] { return documentTypeRows(data); };
    auto asking = _host->copyDocument(loader);
    const auto request = co_await std::move(asking);
    if (!request || !self || !_shown())
        co_return;
    const CopyDocumentRequest copy = *request;
    {
        // This lambda is itself a coroutine that reads its captures after each wait, so the
        // closure has to outlive them; _run keeps it as a by-value parameter until it ends.
        const Action operation = [this, self, table, copy, hadPending]() -> QCoro::Task<> {
            // Changes just drained may have opened the ticket on the server: copy into that ticket,
            // not into a new one, so read it first.
            if (hadPending)
                co_await _ticket();
            if (!self || !_shown())
                co_return;
            PosTicketEdit edit;
            edit.documentType = copy.documentType;
            edit.series = copy.series;
            edit.number = copy.number;
            // With no ticket open on the table "0" is sent in place of a number, which is why the
            // ticket number has to be up to date by now.
            const QString ticket = _ticketNumber.isEmpty() ? u"0"_s : _ticketNumber;
            auto copying =
                PosService::editTicket(_data, u"POS.Copy"_s, PosService::newComId(_data), table, ticket, edit);
            co_await std::move(copying);
            if (!self || !_shown())
                co_return;
            co_await _ticket();
        };
        auto operationTask = _run(operation);
        co_await std::move(operationTask);
    }
}

// Removes the whole ticket after a question. The table is fixed before the question is asked, so
// the answer applies to the table the user was looking at, even if the selection changes
// meanwhile.
QCoro::Task<> ClassicWorkspaceController::_deleteAll()
{
    const QString table = _activeMesa();
    if (table.isEmpty() || _lines.isEmpty() || !_host)
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    const PosText text = _text();
    const bool yes =
        co_await _host->confirm(text.ui(u"deleteAllLinesQuestion"_s), text.ui(u"cancel"_s), text.ui(u"delete"_s));
    if (!yes || !self || !_shown())
        co_return;
    // A change still queued would otherwise land after the removal; one tapped from here on waits
    // for the removal's reply.
    const ClassicQueueHold hold(this);
    const bool drained = co_await _drainServerQueueForClose();
    if (!drained || !self || !_shown())
        co_return;
    const QString position = commandCard() ? u"-1"_s : u"00"_s;
    {
        const Action operation = [this, self, table, position]() -> QCoro::Task<> {
            // Entry-only terminals work on temporary lines: the removal's own reply carries the
            // lines to show, so no further read is needed. Other terminals get their lines from
            // the _ticket() call after the removal.
            if (entryOnly()) {
                // Numbered before the request leaves and handed over with the reply, so that the
                // reply is tied to the moment it was asked for and not to when it arrived.
                const quint64 serial = ++_readSerial;
                auto removing =
                    PosTemporaryService::insertTemporary(u"R"_s, _data, table, position, 0, QString(), u"0"_s, u"0"_s);
                const PosTemporaryResult result = co_await std::move(removing);
                if (self)
                    _applyTemporaryLines(result.lines(), serial, table);
                co_return;
            }
            auto removing = PosService::insertPOS(_data, u"R"_s, table, position, 0, QString(),
                                                  commandCard() ? u"2.0"_s : u"1.0"_s, u"0"_s, u"0"_s);
            const auto reply = co_await std::move(removing);
            // Checked before the ticket is read again; a failure thrown here skips that read and
            // is shown by _run.
            ClassicPosRepository::requireNoFault(reply);
            if (!self || !_shown())
                co_return;
            co_await _ticket();
        };
        auto operationTask = _run(operation);
        co_await std::move(operationTask);
    }
}

// The close flow is supplied from outside; until one is set, the close buttons do nothing.
QCoro::Task<> ClassicWorkspaceController::_close(QString positionText, bool quick)
{
    if (_closeFlow)
        co_await _closeFlow(positionText, quick);
}

// Ends an entry in a fixed order: drain the queue, commit the temporary lines, empty the ticket,
// show the review, release the table, then offer the next one. A failure in the commit stops
// before anything is cleared, so the lines and the table stay on screen.
QCoro::Task<> ClassicWorkspaceController::_finishEntry()
{
    if (_busy || _lines.isEmpty() || _activeMesa().isEmpty())
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    const bool drained = co_await _drainServerQueueForClose();
    if (!drained || !self || !_shown())
        co_return;
    const QString table = _activeMesa();
    {
        const Action operation = [this, self, table]() -> QCoro::Task<> {
            auto committing = _commitTemporaryEntry();
            // The review further down shows this list, because _lines has been emptied by then.
            const QList<ClassicTicketLine> committed = co_await std::move(committing);
            if (!self || !_shown())
                co_return;
            _ticketRows.clear();
            _ticketNumber.clear();
            _subtotal = mpz_class(0);
            _tax = mpz_class(0);
            _total = mpz_class(0);
            _lines.clear();
            _mode = u"I"_s;
            _redraw();
            if (_host) {
                auto reviewing = _host->reviewEntry(table, _data.user(), commandCard(), committed);
                co_await std::move(reviewing);
            }
            if (!self || !_shown())
                co_return;
            // Released only after the review has closed. An exception before this point leaves the
            // table selected, which also keeps the selector below from opening.
            _mesa.clear();
            _redraw();
        };
        // _run clears _status first, so an old message can't hold back the selector afterwards.
        // The selector has to wait until _run is over, since _choosePosition returns at once while
        // the busy flag is set.
        auto operationTask = _run(operation);
        co_await std::move(operationTask);
    }
    // A committed entry leaves no table and no failure: the next entry starts at the selector.
    if (self && _shown() && _mesa.isEmpty() && !_status)
        co_await _choosePosition();
}

void ClassicWorkspaceController::_category(const QString &code)
{
    // The repository answers from the loaded layout at once; the request number still keeps
    // the latest choice the one shown.
    const int request = ++_categoryRequest;
    if (_shown()) {
        // Emptied before the lookup, so a failed one leaves an empty list and not the articles of
        // the category shown before.
        _articles.clear();
        _redraw();
    }
    try {
        QList<ClassicArticle> articles = repository().articles(code);
        if (request == _categoryRequest && _shown()) {
            _articles = std::move(articles);
            _redraw();
        }
    } catch (...) {
        if (request == _categoryRequest && _shown()) {
            // Unlike _fail this sets only the status text, without a snack bar.
            _status = _failureText(std::current_exception());
            _redraw();
        }
    }
}

// Terminals with the fixed table "0" and command-card terminals have no selector. A cancelled
// selection changes nothing.
QCoro::Task<> ClassicWorkspaceController::_choosePosition()
{
    if (_busy || mesaZero() || commandCard() || !_host)
        co_return;
    QPointer<ClassicWorkspaceController> self(this);
    std::optional<QString> table;
    // Has its own handler because _finishEntry awaits this method without _guarded around it.
    try {
        auto choosing = _host->chooseTable(_data, _terminal, _mesa, _companyDocumentType, _numeroMesas);
        table = co_await std::move(choosing);
    } catch (...) {
        if (self)
            _fail(_failureText(std::current_exception()));
        co_return;
    }
    if (!table || !self || !_shown())
        co_return;
    const QString chosen = *table;
    {
        const Action operation = [this, chosen]() -> QCoro::Task<> {
            // Set inside the operation, so if another one is running the choice is dropped and the
            // old table stays complete. The customer and ticket fields belong to the previous
            // table and must be emptied before the read, or a failed read would leave them
            // attached to the new one.
            _mesa = chosen;
            _customer.reset();
            _vatNumber.clear();
            _ticketNumber.clear();
            _ticketRows.clear();
            _mode = u"I"_s;
            // The panel must not go on showing the previous table's lines if the read fails.
            _updateTicketPanel({}, mpz_class(0), mpz_class(0), mpz_class(0));
            co_await _ticket();
        };
        auto operationTask = _run(operation);
        co_await std::move(operationTask);
    }
}

// The table number changes inside the operation as well, so a call made while busy leaves the
// current table in place.
QCoro::Task<> ClassicWorkspaceController::_changePosition(QString number)
{
    {
        const Action operation = [this, number]() -> QCoro::Task<> {
            _mesa = number;
            co_await _ticket();
        };
        auto operationTask = _run(operation);
        co_await std::move(operationTask);
    }
}

// Forgets the ticket, its customer and its waiting time and shows an empty panel with zero totals.
// _mesa and _mode are left alone, so a caller that also wants to leave the table must do that
// itself.
void ClassicWorkspaceController::_clearClosedTicket()
{
    _ticketRows.clear();
    _ticketNumber.clear();
    _vatNumber.clear();
    _customer.reset();
    _ticketEntity.clear();
    _ticketVat.clear();
    _waitingSince.reset();
    _updateTicketPanel({}, mpz_class(0), mpz_class(0), mpz_class(0));
    _redraw();
}
