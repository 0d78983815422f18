#pragma once

#include "pos/screens/classic_payment_request.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class ClassicButton;
class ClassicCanvasView;
class ClassicPaymentModel;
class QComboBox;
class QLabel;
class VlOutsideLabel;
class QLineEdit;
class QProgressBar;
class QTimer;
class QVBoxLayout;

// The classic payment page: the cashier chooses the document and payment types, types the
// amount on its keypad, splits the payment, gives the customer's tax number and the series,
// and answers a ClassicPaymentRequest (nothing with the back button). A fixed 970 x 600 page
// drawn from the model's state; every tap goes to the model.
class ClassicPaymentScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ClassicPaymentScreen(ClassicPaymentInputs inputs, QWidget *parent = nullptr);
    ~ClassicPaymentScreen() override;

    // Shows the page over host's window and answers what the cashier confirmed, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<ClassicPaymentRequest>> ask(QWidget *host,
                                                                               ClassicPaymentInputs inputs);

    ClassicPaymentModel *model() const { return _model; }
    QWidget *canvas() const;
    // The pending-function dialog for a button whose action is not given.
    QCoro::Task<> pending(QString label);

Q_SIGNALS:
    // Emitted once: the answer, or nothing when the page is left or goes away.
    void finished(std::optional<ClassicPaymentRequest> answer);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void buildCustomerBlock(QWidget *c);
    void buildDetails(QWidget *c);
    void buildPaymentColumn(QWidget *c);
    void render();
    void renderCustomer();
    void renderDetails();
    void renderSummary();
    void answer(std::optional<ClassicPaymentRequest> request);
    void showSnackBar(const QString &text);
    QCoro::Task<> joinDialog(QString title, QString text);
    QCoro::Task<std::optional<QStringList>> chooseJoinTickets(QList<PosRow> candidates);

    ClassicPaymentModel *_model;
    bool _started = false;
    bool _answered = false;

    ClassicCanvasView *_view = nullptr;
    QWidget *_busyPage = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_snackBar = nullptr;
    QTimer *_snackTimer = nullptr;

    VlOutsideLabel *_user = nullptr;
    ClassicButton *_back = nullptr;
    QList<ClassicButton *> _documentButtons;
    QList<ClassicButton *> _paymentButtons;
    QLabel *_positionLabel = nullptr;
    QLabel *_positionBox = nullptr;
    QLabel *_missing = nullptr;
    QLabel *_missingValue = nullptr;
    QWidget *_summary = nullptr;
    QVBoxLayout *_summaryRows = nullptr;
    ClassicButton *_partial = nullptr;
    ClassicButton *_join = nullptr;

    QLabel *_taxIdTitle = nullptr;
    QLineEdit *_taxIdField = nullptr;
    VlOutsideLabel *_taxIdText = nullptr;
    QLabel *_nameTitle = nullptr;
    QLineEdit *_nameField = nullptr;
    VlOutsideLabel *_nameText = nullptr;
    QLabel *_emailTitle = nullptr;
    QLineEdit *_emailField = nullptr;
    VlOutsideLabel *_emailText = nullptr;

    QLabel *_details = nullptr;
    QLabel *_sellerLabel = nullptr;
    QComboBox *_sellerChoice = nullptr;
    VlOutsideLabel *_sellerText = nullptr;
    QLabel *_warehouseLabel = nullptr;
    QComboBox *_warehouseChoice = nullptr;
    QLabel *_seriesLabel = nullptr;
    QComboBox *_seriesChoice = nullptr;
    QLineEdit *_seriesField = nullptr;
    QLabel *_notesLabel = nullptr;
    QWidget *_notesBox = nullptr;
    QList<QWidget *> _discountBlock;
    QLineEdit *_discountPercent = nullptr;
    QLineEdit *_discountValue = nullptr;

    QLabel *_amount = nullptr;
    QList<ClassicButton *> _keys;
    ClassicButton *_insertClose = nullptr;
    QList<QWidget *> _creditBlock;
    QComboBox *_originChoice = nullptr;
    QLineEdit *_originSeries = nullptr;
    QLineEdit *_originNumber = nullptr;
    QLineEdit *_reason = nullptr;
};
