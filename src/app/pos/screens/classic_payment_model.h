#pragma once

#include "classic_payment_request.h"

#include <QObject>
#include <QPair>
#include <QPointer>
#include <memory>

// One tax-number check in flight: every caller that asks meanwhile waits for the same answer.
// It belongs to its waiters, never to the page, so it cannot die under them.
class ClassicVatCheck : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    bool answer = false;

Q_SIGNALS:
    void finished();
};

// The state and rules of the payment page, without widgets: document and payment types, the
// amount typed on its keypad, payment parts, the customer's tax number and its check, the
// series, sellers and warehouses read from the server, and the checks that end in a
// ClassicPaymentRequest. Money is whole cents.
class ClassicPaymentModel : public QObject
{
    Q_OBJECT
public:
    using JoinChooser = std::function<QCoro::Task<std::optional<QStringList>>(QList<PosRow> candidates)>;
    using DialogAction = std::function<QCoro::Task<>(QString title, QString text)>;

    explicit ClassicPaymentModel(ClassicPaymentInputs inputs, QObject *parent = nullptr);
    ~ClassicPaymentModel() override;

    // Starts the seller, warehouse and series lookups, in that order, without waiting.
    void start();
    // The page has gone (answered or left): replies arriving later change nothing.
    void close();
    bool isClosed() const { return _closed; }

    // The page's answer for the join dialog and for a failed join's message; without them a
    // join answers nothing and a failure shows as a snack bar.
    void setJoinChooser(JoinChooser chooser) { _joinChooser = std::move(chooser); }
    void setDialog(DialogAction dialog) { _dialog = std::move(dialog); }

    // --- money
    static mpz_class parseMoney(const QString &text);
    static QString money(const mpz_class &cents);
    // Two decimals and a decimal point, as amounts are sent.
    static QString sentMoney(const mpz_class &cents);
    static QString paymentLabel(const QString &code);
    mpz_class payableTotal() const;
    mpz_class paymentPartsTotal() const;
    mpz_class typedAmount() const { return parseMoney(_amountText); }
    mpz_class remainingAmount() const;

    static bool _isCreditNote(const QString &type);
    static bool _isNoPaymentDocument(const QString &type);

    // --- actions
    void selectDocumentType(const QString &code);
    void selectPayment(const QString &code);
    void press(const QString &key);
    void addPaymentPart();
    void removePaymentPart(int index);
    QCoro::Task<> finish();
    QCoro::Task<> applyDiscount();
    QCoro::Task<> joinTables();
    QCoro::Task<> selectPartial();
    void setSeller(const QString &seller);
    void setWarehouse(const QString &code);
    void setOriginType(const QString &type);

    // --- text fields (the page's controllers)
    void setName(const QString &text);
    void setTaxId(const QString &text); // an edit: forgets the validated number when it differs
    void setEmail(const QString &text);
    void setSeries(const QString &text);
    void setDiscountPercent(const QString &text);
    void setDiscountValue(const QString &text);
    void setOriginSeries(const QString &text);
    void setOriginNumber(const QString &text);
    void setReason(const QString &text);

    // --- tax number
    void _onTaxIdChanged(const QString &text);
    QCoro::Task<bool> _validateCustomerVat();
    QCoro::Task<bool> _performCustomerVatValidation(QString text);
    bool showCustomerEmail() const;
    // How far the document details move down: 60 without a customer, 29 with an e-mail, else 0.
    int shift() const;

    // --- lookups
    QCoro::Task<> _loadSeries();
    QCoro::Task<> _loadSellers();
    QCoro::Task<> _loadWarehouses();
    // Table and Empresa rows of a lookup reply, also inside escaped XML up to four levels down.
    static QList<PosRow> _lookupRows(const std::optional<QString> &reply);
    static QStringList _seriesFrom(const QList<PosRow> &rows, const QString &documentType);
    static QStringList _sellersFrom(const QList<PosRow> &rows);
    static QList<QPair<QString, QString>> _warehousesFrom(const QList<PosRow> &rows);

    // --- state
    const ClassicPaymentInputs &inputs() const { return _inputs; }
    const QString &paymentType() const { return _paymentType; }
    const QString &documentType() const { return _documentType; }
    const QString &amountText() const { return _amountText; }
    bool freshAmount() const { return _freshAmount; }
    const QString &originType() const { return _originType; }
    const std::optional<PosEntitySearchResult> &customer() const { return _customer; }
    const QString &validatedTaxId() const { return _validatedTaxId; }
    bool checkingTaxId() const { return _checkingTaxId; }
    bool taxIdCheckInFlight() const { return _taxIdCheck != nullptr; }
    const QString &seller() const { return _seller; }
    const QString &warehouse() const { return _warehouse; }
    const QList<QPair<QString, QString>> &warehouses() const { return _warehouses; }
    const QStringList &sellers() const { return _sellers; }
    const QStringList &seriesList() const { return _seriesList; }
    bool loadingSeries() const { return _loadingSeries; }
    const QList<PosInvoicePaymentPart> &paymentParts() const { return _paymentParts; }
    const QList<PosPartialCloseLine> &partialLines() const { return _partialLines; }
    bool applyingDiscount() const { return _applyingDiscount; }
    bool joiningTables() const { return _joiningTables; }
    bool busy() const { return _applyingDiscount || _joiningTables; }
    const QString &name() const { return _name; }
    const QString &taxId() const { return _taxId; }
    const QString &email() const { return _email; }
    const QString &series() const { return _series; }
    const QString &discountPercent() const { return _discountPercent; }
    const QString &discountValue() const { return _discountValue; }
    const QString &originSeries() const { return _originSeries; }
    const QString &originNumber() const { return _originNumber; }
    const QString &reason() const { return _reason; }

Q_SIGNALS:
    // Any change of the state: the page redraws.
    void changed();
    // A short message over the page.
    void message(const QString &text);
    // A button whose action the caller has not given: the "pending function" dialog.
    void pendingRequested(const QString &label);
    // The page answers and closes.
    void finished(const ClassicPaymentRequest &request);

private:
    bool _open() const { return !_closed; }
    void _redraw();
    void _show(const QString &text);
    // The amount still due after the stored parts, within 0 and the payable total.
    mpz_class _dueAfterParts() const;
    void _takeTicket(const ClassicTicketUpdate &update);
    // The rows of a lookup, or nothing when it failed or the page closed meanwhile.
    [[nodiscard]] QCoro::Task<std::optional<QList<PosRow>>> _lookupWhileOpen(QString name);

    ClassicPaymentInputs _inputs;
    JoinChooser _joinChooser;
    DialogAction _dialog;
    bool _closed = false;

    QString _name;
    QString _taxId;
    QString _discountPercent = QStringLiteral("0");
    QString _discountValue = QStringLiteral("0");
    QString _email;
    QString _series = QStringLiteral("A");
    QString _originSeries;
    QString _originNumber;
    QString _reason;

    QString _paymentType = QStringLiteral("N");
    QString _documentType;
    QString _amountText;
    QString _originType;
    std::optional<PosEntitySearchResult> _customer;
    QString _validatedTaxId;
    std::shared_ptr<ClassicVatCheck> _taxIdCheck;
    bool _checkingTaxId = false;
    bool _freshAmount = true;
    QString _seller;
    QString _warehouse;
    QList<QPair<QString, QString>> _warehouses;
    QStringList _sellers;
    QStringList _seriesList;
    bool _loadingSeries = false;
    bool _seriesUnread = false; // the latest series lookup failed: nothing is known of the series
    int _seriesRequest = 0;
    QList<PosInvoicePaymentPart> _paymentParts;
    QList<PosPartialCloseLine> _partialLines;
    mpz_class _currentTotal;
    QList<LinhaPos> _currentLines;
    bool _applyingDiscount = false;
    bool _joiningTables = false;
};
