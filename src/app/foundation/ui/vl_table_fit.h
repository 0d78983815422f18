#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTableView>

#include <functional>

class QHeaderView;
class QWidget;

// What a column of a table holds, which says how it gives way in a narrow window.
enum class VlColumnKind {
    Key,    // what names the row (a number, a code, a reference): whole, first in view
    Amount, // money, quantities, rates: whole, pinned at the right edge while the rest scrolls
    Fixed,  // short values (dates, types, series): whole, scrolled with the rest
    Text,   // free text (names, descriptions): gives way first, down to its lines at the floor
    Action, // a row's keys: whole, pinned at the right edge after the amounts
};

// What a column of the server's rows holds, by the first key it reads (a record's code or
// reference is a key, a price or a quantity an amount, a date a short value, the rest free text).
VlColumnKind vlColumnKindOf(const QString &serverKey);

struct VlColumnSpec
{
    VlColumnKind kind = VlColumnKind::Text;
    // The least width of a column whose cells are widgets (0: their size hints decide).
    int width = 0;
};

// The one way every table of the program lays out its columns, whatever window it stands in:
// each column at least its least width (its heading's every word whole, an amount or an
// identifier whole, free text on its lines at the readable floor); where the wanted widths fit,
// the room left goes to the free text and nothing scrolls sideways; where they do not, free text
// gives way first; where even the least widths do not fit, the identifiers stand first, the
// amounts and the row's keys stand pinned at the right edge, laid over the table in a part of its
// own that shares its model, header height, rows and vertical scroll (so each pinned row lines up
// with its row), and the rest scrolls sideways between them. The layout follows every resize of
// the table, from its width alone, so that widening and narrowing again gives the same table.
class VlTableFit : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // Lines a free text takes before it is cut.
        int maxLines = 2;
        // A row's least height (0: the table's own row height when attached).
        int rowHeight = 0;
        // The table is as tall as its header, rows and sideways bar (the page scrolls it), instead
        // of taking the height its layout gives and scrolling its rows.
        bool toRows = false;
        // Makes the pinned part's header, where the table's paints its own (sort arrows).
        std::function<QHeaderView *(QWidget *parent)> header;
    };

    // Lays out table's columns by their kinds from now on (one spec per column; a column without
    // one is free text). The fit belongs to the table.
    static VlTableFit *attach(QTableView *table, QList<VlColumnSpec> columns, const Options &options);
    static VlTableFit *attach(QTableView *table, QList<VlColumnSpec> columns);
    // The fit of a table (or of its pinned part), or nullptr.
    static VlTableFit *of(const QWidget *view);

    void setColumns(QList<VlColumnSpec> columns);
    VlColumnKind kind(int column) const;
    // Room every heading keeps beside its words (a sort arrow).
    void setHeadingExtra(int pixels);

    QTableView *table() const { return _table; }
    // The part that shows the amounts and keys (nullptr when the table has none of them).
    QTableView *pinnedPart() const { return _part; }
    // Whether the columns are wider than the table (it scrolls sideways).
    bool scrolls() const { return _scrolls; }
    // Whether the amounts and keys stand apart at the right edge while the rest scrolls.
    bool pinning() const { return _pinning; }

    // A cell's widget, in the part that shows its column: the widgets of amounts and keys stand
    // in the pinned part, the others in the table. The fit measures them at the next refit.
    void setCellWidget(int row, int column, QWidget *widget);
    QWidget *cellWidget(int row, int column) const;

    // Measures the headings and cells now and lays the columns out (callers that fill a table
    // call it once filled; a change of the model also brings it, a turn of the event loop later).
    void refit();
    // The height the table needs for its header and every row, with the sideways bar it shows.
    int rowsHeight() const;

Q_SIGNALS:
    // After every layout of the columns (the table's height may have changed).
    void laidOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VlTableFit(QTableView *table, QList<VlColumnSpec> columns, const Options &options);

    bool pinnedKind(int column) const;
    void ensurePart();
    void scheduleRefit();
    void measure();
    void layOut();
    // The visual order: as the model has it where the columns fit; identifiers first and the
    // amounts and keys last where they do not.
    void arrange(QHeaderView *header, const QList<int> &order);
    void placePart();
    int room() const;

    QTableView *_table;
    // The table's parts the fit watches, kept from the start: while the table is being destroyed
    // its parts still send events, and the table can no longer be asked for them.
    const QObject *_viewport = nullptr;
    const QObject *_header = nullptr;
    QPointer<QTableView> _part;
    QList<VlColumnSpec> _columns;
    Options _options;
    int _headingExtra = 0;
    int _oneLineRow = 0;
    // Measured at the last refit.
    QList<int> _least;
    QList<int> _wanted;
    QList<int> _oneLine;
    // The columns the pinned part shows, in visual order.
    QList<int> _tail;
    bool _scrolls = false;
    bool _pinning = false;
    bool _refitQueued = false;
    int _layouts = 0; // layouts under way, one inside another
};
