#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

// "Enviar por email": one "Destinatário" field with the e-mail keyboard, "Cancelar" and
// "Enviar". Accepted answers the address with the blanks around it removed.
class QuoteEmailDialog : public QDialog
{
    Q_OBJECT
public:
    QuoteEmailDialog(const std::function<QString(const QString &)> &t, QWidget *parent = nullptr);

    QString address() const;
    QLineEdit *field() const { return _field; }
    QPushButton *sendButton() const { return _send; }

private:
    QLineEdit *_field;
    QPushButton *_send;
};
