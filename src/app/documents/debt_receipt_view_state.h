#pragma once

#include "documents/debt_selection.h"
#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <exception>
#include <functional>
#include <optional>

class VelmoraService;

// What "Processar" hands to the receipt dialog once the server prepared the ticked items.
struct DebtReceiptRequest
{
    QString entity;
    QString currency;
    QString view;
    mpz_class total; // the absolute value of the selection's total
};

// State and flows of the debts-and-receipts view: filters, the customer, address and currency
// lists, the search with its selection of open items, the amounts typed per row, the opening
// balance's documents, the receipt preparation, the class of a document and the statement.
// Three counters drop replies that a newer choice overtook. The widget renders it.
class DebtReceiptViewState : public QObject
{
    Q_OBJECT
public:
    using RowAction = std::function<QCoro::Task<>(VelmoraRow)>;
    using ReceiptOpener = std::function<QCoro::Task<bool>(DebtReceiptRequest)>;

    DebtReceiptViewState(VelmoraService *service, VelmoraSession session, RowAction printRow,
                         QObject *parent = nullptr);

    // The dialogs and previews the widget opens.
    void setReceiptOpener(ReceiptOpener opener) { _openReceipt = std::move(opener); }
    void setStatementOpener(RowAction opener) { _openStatement = std::move(opener); }

    QString startDate() const { return _startDate; }
    QString endDate() const { return _endDate; }
    // Zero in the interface language's form until the user types an amount.
    QString distributeText() const { return _distributeText.isNull() ? debtMoney(0) : _distributeText; }
    QString entity() const { return _entity; }
    QString address() const { return _address; }
    QString currency() const { return _currency; }
    QString view() const { return _view; }
    const VelmoraRows &entityRows() const { return _entityRows; }
    const VelmoraRows &addressRows() const { return _addressRows; }
    const VelmoraRows &currencyRows() const { return _currencyRows; }
    const DebtSelection &selection() const { return _selection; }
    QString amountText(int index) const { return _amountTexts.value(index); }
    bool invalid(int index) const { return _invalidRows.contains(index); }
    std::optional<QString> errorText() const { return _errorText; }
    bool loading() const { return _loading; }
    bool addressesLoading() const { return _addressesLoading; }
    std::optional<QString> companyHeader() const { return _companyHeader; }
    int searchCounter() const { return _searchCounter; }
    // The state's view is gone: no reply changes it any more.
    void close();

    // Tiles: documents' value, total debt, overdue (due today counts) and the selection.
    mpz_class documentsValue() const;
    mpz_class debtTotal() const;
    mpz_class overdueTotal() const;
    static bool overdue(const VelmoraRow &row);
    // Whether a row's tick box acts, and whether its amount is an editable field.
    bool canTick(int index) const;
    bool editableAmount(int index) const;
    bool canSearch() const { return !_loading && !_addressesLoading; }
    bool canPrint() const;
    bool canDistribute() const;
    bool canProcess() const;

    // Filter changes; each clears the results. No search starts by itself.
    void setStartDate(const QString &text);
    void setEndDate(const QString &text);
    void setCurrency(const QString &code);
    void setAddress(const QString &code);
    void setDistributeText(const QString &text) { _distributeText = text; }
    // A typed amount: accepted into the selection or the row marked "Valor inválido".
    void editAmount(int index, const QString &text);
    // The editing ended: an accepted amount is written back as money text.
    void finishAmount(int index);

    // Searches when a customer is chosen, else prepares; nothing while loading.
    [[nodiscard]] QCoro::Task<> refresh();
    [[nodiscard]] QCoro::Task<> prepare();
    [[nodiscard]] QCoro::Task<> search();
    void clear();
    [[nodiscard]] QCoro::Task<> chooseEntity(QString code);
    [[nodiscard]] QCoro::Task<> changeView(QString mode);
    void allocate();
    [[nodiscard]] QCoro::Task<> selectRow(int index, bool ticked);
    [[nodiscard]] QCoro::Task<> process();
    // DebtReceipt.Class.Save; fails (VlFormatException) unless the reply echoes the class.
    [[nodiscard]] QCoro::Task<> saveClass(VelmoraRow row, QString classe);
    // Refuses a system row; otherwise the class the dialog starts on ("A", "B", "C" or "D").
    std::optional<QString> classDialogStart(const VelmoraRow &row);
    [[nodiscard]] QCoro::Task<> printStatement();
    [[nodiscard]] QCoro::Task<> printRow(VelmoraRow row);

    // The items text of DebtReceipt.Prepare.
    static QString selectionsText(const VelmoraRows &items);
    // First non-blank value among keys.
    static QString first(const VelmoraRow &row, const QStringList &keys);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<VelmoraRows> call(QString action, VelmoraFields fields = {}, bool write = false);
    // The same for an action that changes data (VelmoraExecuteOptions::asWrite).
    [[nodiscard]] QCoro::Task<VelmoraRows> write(QString action, VelmoraFields fields);
    void setLoading(bool on);
    void fail(std::exception_ptr error);
    void dropEntity();

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
    RowAction _printRow;
    RowAction _openStatement;
    ReceiptOpener _openReceipt;
    QString _startDate;
    QString _endDate;
    QString _distributeText;
    QString _entity;
    QString _address = QStringLiteral("%");
    QString _currency = QStringLiteral("EUR");
    QString _view = QStringLiteral("documentos");
    VelmoraRows _entityRows;
    VelmoraRows _addressRows;
    VelmoraRows _currencyRows;
    DebtSelection _selection;
    // Identifies the selection an opening-balance read belongs to.
    int _selectionId = 0;
    QMap<int, QString> _amountTexts;
    QSet<int> _invalidRows;
    std::optional<QString> _errorText;
    bool _loading = false;
    bool _addressesLoading = false;
    bool _closed = false;
    int _searchCounter = 0;
    int _addressCounter = 0;
    int _viewCounter = 0;
    std::optional<QString> _companyHeader;
};
