#pragma once

#include "pos/output/pos_email_suggestion_service.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// Asks for the recipient of a document e-mail, offering the suggested addresses: the one
// matching the typed text carries a check mark, a tap puts an address into the field.
class PosEmailAddressDialog : public QDialog
{
    Q_OBJECT
public:
    PosEmailAddressDialog(PosEmailSuggestionResult suggestions, QWidget *parent);

    // The typed address, trimmed.
    QString email() const;
    const PosEmailSuggestionResult &suggestions() const { return _suggestions; }
    QLineEdit *field() const { return _field; }
    // Entries in order: whether each shows the check mark.
    QList<bool> checkMarks() const;
    QString errorText() const;
    // Runs the field's check; accepts the dialog when it passes.
    void trySend();
    void chooseCandidate(int index);

private:
    void _refreshMarks();

    PosEmailSuggestionResult _suggestions;
    QLineEdit *_field = nullptr;
    QLabel *_error = nullptr;
    QList<QLabel *> _icons;
};
