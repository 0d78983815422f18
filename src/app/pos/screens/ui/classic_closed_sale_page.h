#pragma once

#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QPushButton;
class VlSnackBar;

// The closed document as a plain page: its title, number and total, a print button that sends
// it to the receipt printer, and a button that leaves. Stands in until the invoice preview page.
class ClassicClosedSalePage : public QWidget
{
    Q_OBJECT
public:
    ClassicClosedSalePage(PosInvoice invoice, GlobalData sessionData, QWidget *parent = nullptr);

    QPushButton *printButton() const { return _print; }
    // The last print failure shown (tests), empty when none.
    const QString &lastMessage() const { return _message; }

Q_SIGNALS:
    // Answers nothing: the page is only left.
    void finished(std::optional<bool> done);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> print();

    PosInvoice _invoice;
    GlobalData _data;
    QPushButton *_print;
    VlSnackBar *_snackBar;
    bool _printing = false;
    QString _message;
};
