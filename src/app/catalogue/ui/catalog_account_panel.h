#pragma once

#include "catalogue/catalog_account_panel_state.h"

#include <QHash>
#include <QWidget>

class CatalogAccountTableModel;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class VlTableFit;
class QToolButton;
class VlValueList;

// `CatalogCurrentAccountPanel`: the "C/C" tab of the article form: the reference, the movement
// kind and the two dates with their calendars, "Pesquisar", and below them the movements in a
// sortable table that scrolls sideways, with its paging bar.
class CatalogCurrentAccountPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CatalogCurrentAccountPanel(CatalogCurrentAccountPanelState::Execute execute, QWidget *parent = nullptr);
    ~CatalogCurrentAccountPanel() override;

    CatalogCurrentAccountPanelState *state() const { return _state; }
    // The article form's reference: the first one opens the panel, a later one other than the
    // form passed before replaces the field's text and searches again.
    void setReference(const QString &reference);

    QLineEdit *field(CatalogCurrentAccountPanelState::Field field) const;
    QLabel *fieldErrorLabel(CatalogCurrentAccountPanelState::Field field) const;
    QToolButton *calendarButton(CatalogCurrentAccountPanelState::Field field) const;
    QPushButton *searchButton() const { return _search; }
    QGroupBox *resultBox() const { return _box; }
    QTableView *table() const { return _table; }
    QLabel *errorLabel() const { return _error; }
    QLabel *emptyLabel() const { return _empty; }
    QComboBox *pageSizeBox() const { return _size; }
    QPushButton *previousButton() const { return _previous; }
    QPushButton *nextButton() const { return _next; }
    QLabel *pageLabel() const { return _pageLabel; }

    // `_pickDate` for a date field.
    [[nodiscard]] QCoro::Task<> _pickDate(CatalogCurrentAccountPanelState::Field field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *textField(CatalogCurrentAccountPanelState::Field field, const QString &caption, bool calendar);
    void queueRender();
    void render();

    CatalogCurrentAccountPanelState *_state = nullptr;
    bool _opened = false;
    QString _passed;
    QHash<int, QLineEdit *> _fields;
    QHash<int, QLabel *> _fieldErrors;
    QHash<int, QToolButton *> _calendars;
    VlValueList *_kind = nullptr;
    QPushButton *_search = nullptr;
    QGroupBox *_box = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QLabel *_empty = nullptr;
    QTableView *_table = nullptr;
    VlTableFit *_fit = nullptr;
    CatalogAccountTableModel *_model = nullptr;
    QLabel *_sizeCaption = nullptr;
    QComboBox *_size = nullptr;
    QPushButton *_previous = nullptr;
    QLabel *_pageLabel = nullptr;
    QPushButton *_next = nullptr;
    bool _renderQueued = false;
};
