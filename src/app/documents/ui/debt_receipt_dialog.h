#pragma once

#include "documents/debt_receipt_dialog_state.h"

#include <QDialog>
#include <QMap>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// "Processar recebimento": the receipt's document, its payments and its creation. Ends Accepted
// once the receipt was created and confirmed; "Cancelar" (never while busy) ends it Rejected.
class DebtReceiptDialog : public QDialog
{
    Q_OBJECT
public:
    DebtReceiptDialog(VelmoraService *service, VelmoraSession session, DebtReceiptRequest request,
                      DebtReceiptDialogState::RowAction printRow, QWidget *parent = nullptr);
    ~DebtReceiptDialog() override;

    DebtReceiptDialogState *state() const { return _state; }
    void reject() override;

private:
    void scheduleRender();
    void render();
    QLineEdit *field(const QString &key, const QString &label, int length, QGridLayout *grid, int row, int column);
    QComboBox *lookupBox(const QString &kind, const QString &hint, QGridLayout *grid, int row, int column);

    DebtReceiptDialogState *_state;
    bool _renderQueued = false;
    QMap<QString, QLineEdit *> _fields;
    QMap<QString, QComboBox *> _lookups;
    QMap<QString, QString> _lookupHints;
    QPushButton *_cancel = nullptr;
    QPushButton *_add = nullptr;
    QPushButton *_finish = nullptr;
    QTableWidget *_payments = nullptr;
    QLabel *_message = nullptr;
    QProgressBar *_progress = nullptr;
};

// "Alterar classe": the colour class of one document, saved on the server.
class DebtClassDialog : public QDialog
{
    Q_OBJECT
public:
    DebtClassDialog(DebtReceiptViewState *state, VelmoraRow row, const QString &start, QWidget *parent = nullptr);

    QComboBox *classBox() const { return _class; }
    QLabel *errorLine() const { return _error; }
    QPushButton *saveButton() const { return _save; }
    void reject() override;

private:
    [[nodiscard]] QCoro::Task<> save();

    QPointer<DebtReceiptViewState> _state;
    VelmoraRow _row;
    QComboBox *_class;
    QLabel *_error;
    QPushButton *_cancel;
    QPushButton *_save;
    bool _saving = false;
};
