#pragma once

#include "entities/pos_entity_form_model.h"
#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

// What a caller of the search-and-pick dialog supplies: the texts (Portuguese sources), the
// rules for when a text may be searched, the search itself and how a row is shown (the first
// column's value is the title line, the others the second line).
struct VlDocumentSearchOptions
{
    QString title;
    QString label;
    QString initialQuery;
    int minimumCharacters = 3;   // of the trimmed query; unused with forNewDocument
    bool forNewDocument = false; // the entity search rule and hint instead
    bool requireConfirmation = false;
    QString preferredCode;
    VlRows initialRows;
    // Trimmed query -> candidate rows; may fail with a VelmoraException or anything else.
    std::function<QCoro::Task<VlRows>(QString query)> search;
    QList<PosVlColumn> columns;
};

// `_DocumentSearchDialog`: the modal dialog with which a screen lets the user find a server
// record by typing and pick one row of the answer. Searches 300 ms after typing stops (at once
// on Enter or "Pesquisar"); an answer is applied only while the field still holds its query,
// filtered locally and cut to 50 rows. Failures show inside the dialog; nothing is thrown to
// the caller, who gets the picked row or nothing.
class VlDocumentSearchDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int maxRows = 50;

    explicit VlDocumentSearchDialog(VlDocumentSearchOptions options, QWidget *parent = nullptr);
    ~VlDocumentSearchDialog() override;

    // Shows the dialog modally and answers the picked row, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<VlRow>> pick(QWidget *parent, VlDocumentSearchOptions options);

    std::optional<VlRow> answer() const { return _answer; }

    // ---- state (tests)
    const VlRows &rows() const { return _rows; }
    int selectedIndex() const { return _selected; }
    bool busy() const { return _busy; }
    // The line shown in place of the list (error, "Sem resultados." or a hint); empty when the
    // list shows.
    QString messageText() const;
    QLineEdit *queryField() const { return _field; }
    QPushButton *searchButton() const { return _searchButton; }
    QPushButton *okButton() const { return _ok; }
    QPushButton *backButton() const { return _back; }
    QListWidget *listWidget() const { return _list; }
    // A tap on a shown row.
    void tapRow(int index);

    bool _canSearch(const QString &text) const;
    // The rows holding the folded query in any value; all of them when none does.
    static VlRows _filterRows(const VlRows &rows, const QString &query);
    // The first of Codigo, Entidade, Referencia that is not blank, trimmed.
    static QString _rowCode(const VlRow &row);

    void done(int result) override;

private:
    void _scheduleSearch(const QString &text);
    void startSearch();
    [[nodiscard]] QCoro::Task<> _search();
    int _preferredSelectedRow(const VlRows &rows) const;
    void render();

    VlDocumentSearchOptions _options;
    VlRows _rows;
    int _selected = -1;
    bool _busy = false;
    std::optional<QString> _error;
    bool _open = true;
    std::optional<VlRow> _answer;

    QTimer *_debounce = nullptr;
    QLineEdit *_field = nullptr;
    QPushButton *_searchButton = nullptr;
    QProgressBar *_progress = nullptr;
    QListWidget *_list = nullptr;
    QLabel *_message = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_ok = nullptr;
};
