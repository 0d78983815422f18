#pragma once

#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <functional>
#include <gmpxx.h>
#include <optional>
#include <vector>

// The default start of the stock panel's range: today's day number in the month three months
// before today's, or that month's last day when it is shorter.
QDate catalogAccountStart(const QDate &today);

// One movement kind of the stock panel: its code, the label of its choice, the title above the
// table and the columns shown first, in order.
struct CatalogAccountKind
{
    QString code;
    QString choice;
    QString title;
    QStringList columns;
};

// The five kinds in the order the choice lists them ("conta" first).
const QList<CatalogAccountKind> &catalogAccountKinds();
// The kind of a code; "conta" for an unknown one.
const CatalogAccountKind &catalogAccountKind(const QString &code);

// The stock movements of one article on the article form's "C/C" tab, without widgets: the
// three fields and their checks, the movement kind, the rows of the newest accepted reply, the
// sort and the paging. Every search, clear and the closing raise a generation counter, and only
// the reply of the newest search is used: an older one, even a failure, is dropped.
class CatalogCurrentAccountPanelState : public QObject
{
    Q_OBJECT
public:
    using Execute = std::function<QCoro::Task<VlRows>(QString action, QString query, VelmoraFields fields)>;
    enum Field { Reference, Start, End };

    explicit CatalogCurrentAccountPanelState(Execute execute, QObject *parent = nullptr);
    ~CatalogCurrentAccountPanelState() override;

    // Opening: the reference, the default range from the clock's today (written yyyy-MM-dd) as
    // the range last searched, and a search when the reference is not blank.
    void open(const QString &reference);
    // The article form passed another reference: it replaces the field's text, clears and
    // searches when not blank; the kind, dates, page size and sort direction stay.
    void setReference(const QString &reference);
    // Closing: a reply still on its way is dropped.
    void close();

    QString text(Field field) const;
    // Typing in a field: its text, then `_clear`.
    void edit(Field field, const QString &text);
    // A date field lost its focus: searches when start "|" end differs from the range last searched.
    void leaveDateField();
    // The date a calendar opens on for a date field: its text read as a date, else today.
    QDate pickerDate(Field field) const;
    // A date chosen in the calendar: written yyyy-MM-dd, then `_clear` and `_search`.
    void pickDate(Field field, const QDate &date);
    QString lastRange() const { return _lastRange; }

    // The form exists: `_search` validates the fields and shows their messages.
    void setValidating(bool on) { _validating = on; }
    // The message of a field after the last validation (Portuguese source), none when valid.
    std::optional<QString> fieldError(Field field) const;

    QString kind() const { return _kind; }
    // A kind's choice: the kind ("conta" when none), `_clear`, then `_search`.
    void setKind(const QString &code);

    const VlRows &rows() const { return _rows; }
    bool busy() const { return _busy; }
    std::optional<QString> error() const { return _error; }
    quint64 generation() const { return _generation; }

    // The kind's columns, then every other field of the rows in the order first met, without
    // the fields never shown.
    QStringList columns() const;
    QString sortColumn() const { return _sortColumn; }
    bool sortAscending() const { return _ascending; }
    // A heading tapped: sorts by it ascending, or reverses when it is already the sort column.
    void sortBy(const QString &field);
    // 5, 10, 25, 50, or 0 for every row ("Todos").
    int pageSize() const { return _pageSize; }
    void setPageSize(int size);
    int page() const { return _page; }
    void setPage(int index);
    int pageCount() const;
    // Positions in rows() of the rows of the page shown, in the sorted order.
    std::vector<int> pageIndices() const;
    // The rows of the page shown.
    VlRows pageRows() const;

    // Cell text of a field's value: numbers in the interface's number format with at most three
    // decimals, dates as "yyyy-MM-dd[ hh:mm:ss]", anything else unchanged.
    static QString _display(const QString &field, const QString &value);
    // A number as the server or a user may write it ("1.234,5", "1 234", "12.5"); none otherwise.
    static std::optional<mpq_class> _number(const QString &text);
    static bool _numeric(const QString &field);
    static bool _dateColumn(const QString &field);
    // Heading of a field (Portuguese source): its label, else its name with "_" as spaces.
    static QString label(const QString &field);
    // A text of the panel in the interface language.
    static QString _text(const QString &text);
    // The message of a date text, none when it reads strictly as yyyy-MM-dd.
    static std::optional<QString> _dateError(const QString &text);

    // Validates and sends the query; only the newest search fills the rows.
    [[nodiscard]] QCoro::Task<> _search();
    // Drops the results (and any reply still on its way).
    void _clear();

Q_SIGNALS:
    void changed();
    // A search was sent: the table goes back to its left edge.
    void searching();

private:
    QString range() const;
    void invalidateOrder();
    // The rows or the kind changed: columns, keys and order are read again.
    void rowsChanged();
    const std::vector<int> &order() const;

    Execute _execute;
    QString _reference;
    QString _start;
    QString _end;
    QString _lastRange;
    VlRows _rows;
    QString _kind = QStringLiteral("conta");
    bool _busy = false;
    std::optional<QString> _error;
    quint64 _generation = 0;
    int _page = 0;
    int _pageSize = 10;
    QString _sortColumn;
    bool _ascending = true;
    bool _validating = false;
    std::optional<QString> _referenceError;
    std::optional<QString> _startError;
    std::optional<QString> _endError;

    mutable QStringList _columns;
    mutable bool _columnsValid = false;
    // The sorted positions and the keys of the sort column, kept until the rows or the sort change.
    mutable std::vector<int> _order;
    mutable bool _orderValid = false;
    mutable QString _keysColumn;
    mutable std::vector<mpq_class> _numberKeys;
    mutable std::vector<QString> _textKeys;
};
