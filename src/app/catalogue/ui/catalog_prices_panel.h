#pragma once

#include "catalogue/catalog_price_editor.h"
#include "catalogue/catalog_prices_panel_state.h"

#include <QDialog>
#include <QHash>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class VlTableFit;

// `_PriceEditor`: the dialog of one price rule (or a new one). Gravar runs the editor's checks
// and ends accepted with the result map; Cancelar ends without one.
class CatalogPriceEditorDialog : public QDialog
{
    Q_OBJECT
public:
    CatalogPriceEditorDialog(std::optional<VlRow> rule, VlRows rows, QWidget *parent = nullptr);

    CatalogPriceEditorState &state() { return _state; }
    std::optional<VelmoraFields> result() const { return _result; }
    QComboBox *typeBox() const { return _type; }
    QLineEdit *field(const QString &key) const { return _fields.value(key); }
    QCheckBox *dayBox(const QString &code) const { return _days.value(code); }
    QLabel *errorLabel() const { return _error; }
    QToolButton *calendarButton(const QString &key) const { return _calendars.value(key); }
    // Gravar.
    void _save();
    // The calendar of a date field (Data_Inicio, Data_Fim): the chosen day is written yyyy-MM-dd.
    [[nodiscard]] QCoro::Task<> _pickDate(QString key);

private:
    void render();

    CatalogPriceEditorState _state;
    std::optional<VelmoraFields> _result;
    QComboBox *_type = nullptr;
    QHash<QString, QLineEdit *> _fields;
    QHash<QString, QLabel *> _captions;
    QHash<QString, QCheckBox *> _days;
    QHash<QString, QToolButton *> _calendars;
    QLabel *_error = nullptr;
};

// `CatalogPricesPanel`: the "Preços" tab of the article form: the search field, the rules of
// the article in a table with change and delete buttons, the paging bar and NOVO.
class CatalogPricesPanel : public QWidget
{
    Q_OBJECT
public:
    CatalogPricesPanel(CatalogPricesPanelState::Execute execute, CatalogPricesPanelState::Execute write,
                       QWidget *parent = nullptr);

    CatalogPricesPanelState *state() const { return _state; }
    void setReference(const QString &reference);
    QTableWidget *table() const { return _table; }
    QPushButton *newButton() const { return _new; }
    QPushButton *nextButton() const { return _next; }
    QLabel *errorLabel() const { return _error; }
    // The dialog while it is open (tests).
    CatalogPriceEditorDialog *editor() const { return _editor; }

    // NOVO (no rule) or Alterar; Eliminar after its question.
    [[nodiscard]] QCoro::Task<> _edit(std::optional<VlRow> rule);
    [[nodiscard]] QCoro::Task<> _delete(VlRow rule);

private:
    void queueRender();
    void render();

    CatalogPricesPanelState *_state = nullptr;
    QStackedWidget *_pages = nullptr;
    QLineEdit *_search = nullptr;
    QLabel *_error = nullptr;
    QProgressBar *_progress = nullptr;
    QTableWidget *_table = nullptr;
    VlTableFit *_fit = nullptr;
    QLabel *_empty = nullptr;
    QComboBox *_size = nullptr;
    QPushButton *_previous = nullptr;
    QLabel *_pageLabel = nullptr;
    QPushButton *_next = nullptr;
    QPushButton *_new = nullptr;
    CatalogPriceEditorDialog *_editor = nullptr;
    bool _renderQueued = false;
};
