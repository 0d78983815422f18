#pragma once

#include "foundation/service/velmora_row.h"
#include "workspace/document_series_form.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class VlValueList;

// Creates or alters one numbering series with its full set of fields. Every value is checked
// before anything is sent; the opener's save operation sends them, and the dialog closes only
// when it succeeds (accepted). Modal; while saving nothing can be changed and it cannot close.
class DocumentSeriesDialog : public QDialog
{
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<>(VelmoraFields)>;

    DocumentSeriesDialog(VelmoraRow row, bool create, Save save, QWidget *parent = nullptr);

    const DocumentSeriesForm &form() const { return _form; }
    bool busy() const { return _busy; }
    QString errorText() const;
    QLineEdit *lineEdit(const QString &field) const { return _lines.value(field); }
    VlValueList *flagList(const QString &field) const { return _flags.value(field); }
    // The message under a field, empty when none.
    QString fieldError(const QString &field) const;
    QString readOnlyText(const QString &field) const;

    // Checks the form and runs the save operation.
    QCoro::Task<> submit();

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool validateAll();
    void setBusy(bool busy);

    DocumentSeriesForm _form;
    Save _save;
    bool _busy = false;
    QLabel *_error;
    QHash<QString, QLineEdit *> _lines;
    QHash<QString, QLabel *> _fieldErrors;
    QHash<QString, VlValueList *> _flags;
    QHash<QString, QString> _flagValues;
    QHash<QString, QLabel *> _readOnly;
    QPushButton *_cancel;
    QPushButton *_saveButton;
};
