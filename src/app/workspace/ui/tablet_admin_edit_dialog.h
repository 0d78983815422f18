#pragma once

#include "foundation/service/velmora_row.h"
#include "workspace/tablet_admin.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// The short edit form of a document type or of a series whose type keeps few series fields:
// one text field per field and the active switch. It checks nothing; "Gravar" answers the
// texts as typed and Activo.
class TabletAdminEditDialog : public QDialog
{
    Q_OBJECT
public:
    // t: the administration screen's translation; title: already translated.
    TabletAdminEditDialog(const TabletAdminShortForm &form, const QString &title,
                          std::function<QString(const QString &)> t, QWidget *parent = nullptr);

    // The fields in the form's order, then Activo ("1" or "0").
    VelmoraFields answer() const;
    QLineEdit *lineEdit(const QString &field) const;
    QCheckBox *activeSwitch() const { return _active; }

private:
    TabletAdminShortForm _form;
    QList<QPair<QString, QLineEdit *>> _lines;
    QList<QPair<QString, QPlainTextEdit *>> _texts;
    QCheckBox *_active;
};
