#pragma once

#include "classic_ticket_panel_data.h"
#include "classic_workspace_host.h"
#include "entities/pos_entity_search_result.h"
#include "foundation/settings/pos_terminal.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/global_data.h"
#include "pos/core/linha_pos.h"
#include "pos/core/pos_soap_rows.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class ClassicKeypad;
class PosText;

// One queued line change: what a tap asked for, fixed at the time of the tap.
struct _ClassicPendingMutation
{
    ClassicArticle article;
    QString table;
    QString command; // "I" insert, "E" delete
    int quantity = 1;
    QString price;    // two decimals with a point, or "0"
    QString discount; // as typed with "," as ".", or "0"
    QString position; // "-1" command card, "00" table
    QString version;  // POS.Insert version
    bool entryOnly = false;
    quint64 serial = 0; // tap order
};

// The queue of line changes. It outlives the controller: changes already queued when the
// workspace closes are still sent one after another.
class ClassicMutationQueue : public QObject
{
    Q_OBJECT
public:
    QList<_ClassicPendingMutation> waiting;
    bool running = false;
    quint64 queued = 0;    // serial of the last change put in
    quint64 completed = 0; // serial of the last change whose send has ended
    int pending = 0;       // queued and not yet completed
    // While held, changes queued after heldAfter wait, in tap order, until the last hold ends.
    int holds = 0;
    quint64 heldAfter = 0;

    bool mayStartNext() const { return !waiting.isEmpty() && (holds == 0 || waiting.first().serial <= heldAfter); }

Q_SIGNALS:
    void settled();
};

class ClassicWorkspaceController;

// Holds the line queue while an operation on the whole ticket runs ("Elim. tudo", "Copiar", the
// close): changes already queued are still sent, changes tapped meanwhile wait and are sent after
// the hold ends, in tap order, so none can reach the server at the same time as the operation.
class ClassicQueueHold
{
public:
    explicit ClassicQueueHold(ClassicWorkspaceController *controller);
    ~ClassicQueueHold();
    ClassicQueueHold(const ClassicQueueHold &) = delete;
    ClassicQueueHold &operator=(const ClassicQueueHold &) = delete;

private:
    std::shared_ptr<ClassicMutationQueue> _queue;
    QPointer<ClassicWorkspaceController> _controller;
    GlobalData _data;
};

// The ticket controller of the classic point of sale: the active table or command card, the open
// ticket as last read from the server, its customer and amounts. Article taps become line changes
// sent strictly in tap order; the ticket is read back once the changes have settled; every other
// operation runs inside one guarded runner. The screen renders the state and forwards its taps.
class ClassicWorkspaceController : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;
    // The close of a sale (positionText, quick) and the customer choice; supplied by their flows.
    using CloseFlow = std::function<QCoro::Task<>(QString, bool)>;

    ClassicWorkspaceController(GlobalData data, PosTerminal terminal, ClassicWorkspaceHost *host,
                               QObject *parent = nullptr);
    ~ClassicWorkspaceController() override;

    void setOnExit(Action action) { _onExit = std::move(action); }
    void setOnConfigure(Action action) { _onConfigure = std::move(action); }
    void setCloseFlow(CloseFlow flow) { _closeFlow = std::move(flow); }
    void setEntitySelection(Action action) { _selectEntity = std::move(action); }

    // Values the start-up reads from POS.Config and the layout.
    void setCompanyDocumentType(const QString &type) { _companyDocumentType = type.trimmed().toUpper(); }
    void setTableCount(int count) { _numeroMesas = count; }
    void setAccessDate(std::optional<QDateTime> date) { _accessDate = std::move(date); }
    // The language taken from the device settings; a change redraws in it.
    void setLocaleCode(std::optional<QString> code);
    void setCategories(QList<ClassicCategory> categories);
    void setMesa(const QString &mesa);
    // The customer and VAT number the sale is for, as chosen on this device (not yet on the ticket).
    void setCustomerVat(const QString &vatNumber, std::optional<PosEntitySearchResult> customer);

    // The workspace is closing: the refresh stops; queued changes are still sent, silently.
    void dispose();

    // --- called by the sales screen
    // A button of the sales screen; completes when the action has finished.
    QCoro::Task<> _action(QString name, QPointer<ClassicKeypad> keypad, QString positionText);
    // An article tap; returns once the change is queued (or refused). Never waits for the server.
    void _insert(const ClassicArticle &article, ClassicKeypad *keypad, const QString &positionText);
    void _category(const QString &code);
    QCoro::Task<> _choosePosition();
    // A table or command number set from the screen: inside the runner, set it and read the ticket.
    QCoro::Task<> _changePosition(QString number);

    // --- used by the other flows of the workspace
    QCoro::Task<> _run(Action operation);
    QCoro::Task<> _notice(QString title, QString text);
    // Shows a failure's text (or an outcome a flow answered) in the status line and a snack bar.
    void _fail(const QString &text);
    // Reads the open ticket of the active table and publishes it; raises on failure.
    QCoro::Task<> _ticket();
    // Waits for the queued line changes (under a hold: those queued before it); whether the caller
    // may go on.
    QCoro::Task<bool> _drainServerQueueForClose();
    // "Fechar" on an entry-only terminal: commits the entry and shows what was registered.
    QCoro::Task<> _finishEntry();
    // After an accepted full close: no ticket, no lines, no customer, amounts 0, in one change.
    void _clearClosedTicket();
    // Commits the active table's entry; the committed lines as the panel shows them. Raises when
    // the server does not confirm the commit.
    QCoro::Task<QList<ClassicTicketLine>> _commitTemporaryEntry();

    // The line change a tap makes, or the refusal text (nothing is queued then).
    static std::variant<_ClassicPendingMutation, QString>
    _lineChange(const ClassicArticle &article, const QString &table, const QString &mode, PosTerminal terminal,
                const QString &quantityText, const QString &priceText, const QString &discountText);
    static std::optional<QDateTime> _ticketDate(const PosRow &row);
    // An ISO date-time (with or without milliseconds), or a date alone read as its midnight.
    static std::optional<QDateTime> _isoDateTime(const QString &text);
    static std::optional<QDateTime> _ticketDateFromRows(const QList<PosRow> &rows);

    // --- state
    const GlobalData &data() const { return _data; }
    // The screen that shows the controller: where its flows ask and show.
    ClassicWorkspaceHost *host() const { return _host; }
    PosTerminal terminal() const { return _terminal; }
    bool mesaZero() const { return _terminal == PosTerminal::mesaZero; }
    bool entryOnly() const { return _terminal == PosTerminal::restaurante2 || _terminal == PosTerminal::varejo; }
    bool commandCard() const { return _terminal == PosTerminal::balcao || _terminal == PosTerminal::varejo; }
    QString _activeMesa() const;
    QString _companyCountry() const;
    PosText _text() const;

    ClassicPosRepository &repository();
    const QList<ClassicCategory> &categories() const { return _categories; }
    const QList<ClassicArticle> &articles() const { return _articles; }
    const QList<ClassicTicketLine> &lines() const { return _lines; }
    const QList<LinhaPos> &ticketRows() const { return _ticketRows; }
    const QString &mesa() const { return _mesa; }
    const QString &ticketNumber() const { return _ticketNumber; }
    const QString &mode() const { return _mode; }
    const std::optional<PosEntitySearchResult> &customer() const { return _customer; }
    const std::optional<QString> &status() const { return _status; }
    bool busy() const { return _busy; }
    // The ticket whose close is on its way (from its first request to its outcome); empty when none.
    const QString &closeInFlight() const { return _closeInFlight; }
    void _setCloseInFlight(const QString &ticket) { _closeInFlight = ticket; }
    int pendingMutations() const { return _queue->pending; }
    bool refreshScheduled() const { return _refreshTimer.isActive(); }
    bool refreshRunning() const { return _refreshRunning; }
    const QString &vatNumber() const { return _vatNumber; }
    const QString &ticketEntity() const { return _ticketEntity; }
    const QString &ticketVat() const { return _ticketVat; }
    const QString &companyDocumentType() const { return _companyDocumentType; }
    // Whole cents, summed exactly: the same lines in any reply order give the same amounts.
    const std::optional<mpz_class> &subtotal() const { return _subtotal; }
    const std::optional<mpz_class> &tax() const { return _tax; }
    const std::optional<mpz_class> &total() const { return _total; }
    // The ticket as the close compares it: table, ticket number, total and the lines (number,
    // reference, quantity, unit value, line total as the server sent them), order ignored.
    QString _paymentTicketSnapshot() const;
    const ClassicTicketPanelData &ticketPanel() const { return _ticketPanel; }
    const std::optional<QDateTime> &waitingSince() const { return _waitingSince; }
    const std::optional<QDateTime> &accessDate() const { return _accessDate; }
    int tableCount() const { return _numeroMesas; }

Q_SIGNALS:
    // Any change of the state: the screen redraws.
    void changed();
    // A new value of the ticket panel: only the panel redraws.
    void ticketPanelChanged();

private:
    bool _shown() const { return !_disposed; }
    void _redraw();
    // Runs a flow outside the runner, showing any failure as the runner does.
    QCoro::Task<> _guarded(Action flow);
    QString _failureText(std::exception_ptr error) const;

    void _enqueueServerMutation(_ClassicPendingMutation change);
    static QCoro::Task<> _drainQueue(std::shared_ptr<ClassicMutationQueue> queue,
                                     QPointer<ClassicWorkspaceController> controller, GlobalData data);
    static QCoro::Task<> _sendServerMutation(_ClassicPendingMutation change, GlobalData data,
                                             QPointer<ClassicWorkspaceController> controller);
    void _scheduleTicketRefresh();
    QCoro::Task<> _refreshTick();

    friend class ClassicQueueHold;

    bool _mayPublish(quint64 serial, const QString &table) const;
    void _applyTemporaryLines(const QList<LinhaPos> &lines, quint64 serial, const QString &table);
    void _applyTicketCustomerInfo(const std::optional<PosRow> &ticketRow, const QList<PosRow> &rows);
    void _updateTicketPanel(QList<ClassicTicketLine> lines, std::optional<mpz_class> subtotal,
                            std::optional<mpz_class> tax, std::optional<mpz_class> total);

    QCoro::Task<> _insertTyped(QString reference, QString name, QPointer<ClassicKeypad> keypad, QString positionText);
    QCoro::Task<> _calculator(QPointer<ClassicKeypad> keypad);
    QCoro::Task<> _articleSearch(QPointer<ClassicKeypad> keypad, QString positionText);
    QCoro::Task<> _barcode(QPointer<ClassicKeypad> keypad, QString positionText);
    QCoro::Task<> _others(QPointer<ClassicKeypad> keypad);
    QCoro::Task<> _copy();
    QCoro::Task<> _deleteAll();
    QCoro::Task<> _close(QString positionText, bool quick);

    GlobalData _data;
    PosTerminal _terminal;
    ClassicWorkspaceHost *_host;
    Action _onExit;
    Action _onConfigure;
    CloseFlow _closeFlow;
    Action _selectEntity;
    bool _disposed = false;

    std::unique_ptr<ClassicPosRepository> _repository;
    QList<ClassicCategory> _categories;
    QList<ClassicArticle> _articles;
    QList<ClassicTicketLine> _lines;
    QList<LinhaPos> _ticketRows;
    QString _mesa;
    QString _ticketNumber;
    QString _mode = QStringLiteral("I");
    std::optional<PosEntitySearchResult> _customer;
    std::optional<QString> _status;
    bool _busy = false;
    QString _closeInFlight;
    std::shared_ptr<ClassicMutationQueue> _queue;
    QTimer _refreshTimer;
    bool _refreshRunning = false;
    bool _refreshRequested = false;
    QString _vatNumber;
    QString _ticketEntity;
    QString _ticketVat;
    QString _companyDocumentType;
    std::optional<QString> _localeCode;
    int _categoryRequest = 0;
    std::optional<mpz_class> _subtotal;
    std::optional<mpz_class> _tax;
    std::optional<mpz_class> _total;
    ClassicTicketPanelData _ticketPanel;
    std::optional<QDateTime> _waitingSince;
    std::optional<QDateTime> _accessDate;
    int _numeroMesas = 10;
    // Reads and entry replies take a serial when they start; an older one never publishes over a newer one.
    quint64 _readSerial = 0;
    quint64 _publishedSerial = 0;
};
