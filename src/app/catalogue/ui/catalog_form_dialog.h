#pragma once

#include "catalogue/catalog_form_state.h"
#include "foundation/runtime/vl_next_turn.h"
#include "foundation/ui/vl_leave_question.h"

#include <QColor>
#include <QHash>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class CatalogCurrentAccountPanel;
class CatalogPricesPanel;
class VlValueList;

// The article form shown in place of the Catálogo list: the tab row (Ficha, Complemento,
// Preços, C/C), the fields of the shown section, the saved-section mark, the message line and
// VOLTAR / SALVAR. It renders its state after every change (queued, so no control is rebuilt
// while its own callback runs) and forwards edits and taps to it.
class CatalogFormDialog : public QWidget, public VlLeaveGuard
{
    Q_OBJECT
public:
    explicit CatalogFormDialog(CatalogFormInputs inputs, QWidget *parent = nullptr);

    // The workspace asks before it drops the form: the question of VOLTAR.
    bool hasUnsavedChanges() const override { return _state->hasUnsavedChanges(); }
    // Both requests of a save (Ficha, then Complemento) and the read-back of a created article.
    bool saving() const override { return _state->busy(); }
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

    CatalogFormDialogState *state() const { return _state; }
    // The controls by field key (tests and the demo).
    QLineEdit *lineEdit(const QString &key) const { return _lines.value(key); }
    VlValueList *lookupField(const QString &key) const { return _lookups.value(key); }
    QPushButton *tabButton(int index) const { return _tabButtons.value(index); }
    QPushButton *saveButton() const { return _save; }
    QPushButton *backButton() const { return _back; }
    QLabel *savedMarkLabel() const { return _savedMark; }
    CatalogPricesPanel *pricesPanel() const { return _prices; }
    CatalogCurrentAccountPanel *accountPanel() const { return _account; }

    // The colour of a Cor text: its first three runs of digits as red, green and blue (each
    // reduced to eight bits, a run too long to read as 255); white with fewer than three.
    static QColor _selectedColor(const QString &text);
    // "rgb(R, G, B)" of a colour, each channel rounded from its 0-1 component.
    static QString _rgb(const QColor &color);
    // The options of a lookup field for its current text, and the code the field shows.
    static QList<VlLookupValue> _lookupOptions(const QString &key, const QList<VlLookupValue> &list,
                                               const QString &current, QString *shown);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_ficha();
    QWidget *_complemento();
    QWidget *_fichaPanel(const QList<QWidget *> &controls);
    QWidget *_input(const QString &key, const QString &label, int width = 230, bool readOnly = false,
                    bool required = false, const QString &hint = {});
    QWidget *_lookup(const QString &key, const QString &label, CatalogFormDialogState::List list, int width = 300,
                     bool searchable = true);
    QWidget *_check(const QString &label, const QString &key, int width = 118);
    QWidget *_orderLookup();
    QWidget *_colorField(int width);
    QWidget *_note(QWidget *field, const QString &note);
    [[nodiscard]] QCoro::Task<> _pickColor();
    void queueRender();
    void render();
    void placePanels();

    CatalogFormDialogState *_state = nullptr;
    QHash<int, QPushButton *> _tabButtons;
    QStackedWidget *_tabs = nullptr;
    QHash<int, int> _tabPages;
    QList<QWidget *> _fichaPanels;
    QList<QWidget *> _complementoPanels;
    QGridLayout *_fichaGrid = nullptr;
    QGridLayout *_complementoGrid = nullptr;
    QHash<QString, QLineEdit *> _lines;
    QHash<QString, QLabel *> _errors;
    QPlainTextEdit *_notes = nullptr;
    QHash<QString, VlValueList *> _lookups;
    QHash<QString, CatalogFormDialogState::List> _lookupLists;
    QHash<QString, bool> _lookupComplemento;
    QHash<QString, QCheckBox *> _checks;
    QList<QLineEdit *> _complementoInputs;
    QWidget *_taxGroup = nullptr;
    VlValueList *_order = nullptr;
    QPushButton *_colorButton = nullptr;
    CatalogPricesPanel *_prices = nullptr;
    CatalogCurrentAccountPanel *_account = nullptr;
    QLabel *_savedMark = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_save = nullptr;
    VlNextTurn _render{[this] { render(); }};
    int _columns = 0;
};
