#pragma once

#include "entities/pos_entity_form_model.h"

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <functional>

class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;

// The row editor of the POS entity form's sub-record tabs: one field per entry, options for the
// coded ones, and Eliminar, Fechar and Gravar. It checks nothing; a delete asks first. It
// closes as accepted only after a write succeeded; a failure shows and keeps the input.
class PosEntityTabDialog : public QDialog
{
    Q_OBJECT
public:
    using Write = std::function<QCoro::Task<>(PosVlEntityService::Fields)>;
    using Delete = std::function<QCoro::Task<>()>;

    PosEntityTabDialog(const PosEntityTabEditor &editor, QWidget *parent = nullptr);
    ~PosEntityTabDialog() override;

    void setOnSave(Write write) { _onSave = std::move(write); }
    void setOnDelete(Delete erase) { _onDelete = std::move(erase); }
    PosVlEntityService::Fields _values() const;
    QString messageText() const;

    QCoro::Task<> _save();
    QCoro::Task<> _delete();

private:
    struct Field
    {
        QString name;
        QLineEdit *edit = nullptr;
        QComboBox *box = nullptr;
        QString text;
    };
    QCoro::Task<> _write(std::function<QCoro::Task<>()> write);
    void setSaving(bool saving);

    QList<Field> _fields;
    Write _onSave;
    Delete _onDelete;
    bool _saving = false;
    QLabel *_message;
    QPushButton *_deleteButton = nullptr;
    QPushButton *_closeButton;
    QPushButton *_saveButton;
};
