#pragma once

#include "entities/ui/address_location_picker.h"
#include "workspace/ui/vl_document_search_dialog.h"
#include "workspace/vl_entity_tab_editor.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class VlBusyRing;
class VlValueList;

// `_VlEntityTabDialog`: the modal editor of one sub-record row of the customer form. The
// fields follow their names (value lists, pickers, the file, passwords, notes); an address
// lays its fields out in rows with its map; "Eliminar" asks first. While "Gravar" or
// "Eliminar" runs nothing dismisses it (neither Escape nor a tap outside), so a write never
// completes unseen. It ends accepted only after a confirmed save or delete.
// Asks "title" with text and the buttons "Cancelar" and "Eliminar"; true for "Eliminar".
[[nodiscard]] QCoro::Task<bool> vlConfirmDeletion(QWidget *parent, QString title, QString text);

class _VlEntityTabDialog : public QDialog
{
    Q_OBJECT
public:
    explicit _VlEntityTabDialog(VlEntityTabDialogArgs args, QWidget *parent = nullptr);
    ~_VlEntityTabDialog() override;

    // Shows the dialog modally; true once it saved or deleted.
    [[nodiscard]] static QCoro::Task<bool> open(QWidget *parent, VlEntityTabDialogArgs args);

    VlEntityTabEditor *editor() const { return _editor; }
    // The control of a field (its line edit, value list, check box...), or nullptr.
    QWidget *control(const QString &field) const { return _controls.value(field); }
    QLabel *errorLabel() const { return _error; }
    QPushButton *saveButton() const { return _saveButton; }
    QPushButton *deleteButton() const { return _deleteButton; }
    QPushButton *closeButton() const { return _closeButton; }
    QPushButton *mapButton() const { return _mapButton; }
    AddressLocationPicker *picker() const { return _picker; }
    QTimer *referenceTimer() const { return _referenceTimer; }
    // The last message-bar text (a refused delete, a search text too short).
    QString messageText() const;

    void reject() override;

    [[nodiscard]] QCoro::Task<> _save();
    [[nodiscard]] QCoro::Task<> _delete();
    [[nodiscard]] QCoro::Task<> _pickReference();
    [[nodiscard]] QCoro::Task<> _pickRelated();
    // Runs one search dialog while `busy` is set; nothing when the dialog failed or this is gone.
    [[nodiscard]] QCoro::Task<std::optional<VlRow>> _pick(bool _VlEntityTabDialog::*busy,
                                                          VlDocumentSearchOptions options);
    void _scheduleReferenceSearch(const QString &text);
    void _scheduleRelatedSearch(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *_field(const QString &name);
    QWidget *_addressForm();
    QWidget *captioned(const QString &name, QWidget *control, QWidget *below = nullptr);
    QWidget *searchField(const QString &name, bool related);
    void showMessage(const QString &text);
    void render();
    void fitHeight();

    VlEntityTabEditor *_editor = nullptr;
    QScrollArea *_scroll = nullptr;
    bool _rendering = false;
    bool _pickingReference = false;
    bool _pickingRelated = false;
    QHash<QString, QWidget *> _controls;
    QHash<QString, QLineEdit *> _edits;
    QHash<QString, VlValueList *> _lists;
    QHash<QString, QString> _listShown; // the text each value list was last built for
    QList<QToolButton *> _toolButtons;
    QPlainTextEdit *_notes = nullptr;
    QCheckBox *_correspondence = nullptr;
    QLineEdit *_referenceEdit = nullptr;
    QLineEdit *_relatedEdit = nullptr;
    QTimer *_referenceTimer = nullptr;
    QTimer *_relatedTimer = nullptr;
    QWidget *_chips = nullptr;
    QStringList _chipsShown;
    QLabel *_error = nullptr;
    QLabel *_message = nullptr;
    QLabel *_addressNote = nullptr;
    QPushButton *_mapButton = nullptr;
    QLabel *_mapHint = nullptr;
    QVBoxLayout *_mapBox = nullptr;
    QPointer<AddressLocationPicker> _picker;
    QPushButton *_deleteButton = nullptr;
    QPushButton *_closeButton = nullptr;
    QPushButton *_saveButton = nullptr;
    VlBusyRing *_saveRing = nullptr;
};
