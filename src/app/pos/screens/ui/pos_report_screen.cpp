/*
 * Builds the page on which a report is chosen, loaded, drawn as a sheet and sent to print. The
 * chips, the refresh button and the retry button all end in the model's _select, and the model's
 * changed signal leads back to render, which reads the whole state afresh. Render updates the
 * buttons, restyles the chips and shows one of three stacked pages: spinner, error or sheet. The
 * sheet is built from the rows of the moment and deleted at the next render, while the rest of the
 * page lives as long as the screen.
 */
#include "pos_report_screen.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_page_bar.h"
#include "foundation/ui/vl_snack_bar.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Smallest height of a chip; the height of the whole selector is derived from it, so the two
// change together.
constexpr int kTouch = 44;
// Lines a cell of the sheet wraps to before it is cut.
constexpr int cellLines = 4;

QLabel *sheetLabel(const QString &text, double points, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    return label;
}

// A text of the server on the sheet (the company's name, a cell): wrapped in its share of the
// sheet's width, at most `lines` lines, "…" where cut.
VlOutsideLabel *outsideLabel(const QString &text, double points, int weight, int lines, QWidget *parent)
{
    auto *label = new VlOutsideLabel(parent, lines);
    QFont font = label->font();
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setOutsideText(text);
    return label;
}

QFrame *divider(QWidget *parent)
{
    // Only the height is fixed; the width comes from the column the line is put into.
    auto *line = new QFrame(parent);
    line->setFixedHeight(2);
    line->setStyleSheet(u"background: #1f2937;"_s);
    return line;
}

} // namespace

// Fills _chips and _ids in step, so one index means the same report in both. No chip is marked
// until showSelection runs.
_ReportSelector::_ReportSelector(const QList<PosReportDefinition> &reports, std::function<void(QString)> onSelect,
                                 QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"report-selector"_s);
    // A plain child widget paints no background of its own; with this it fills itself with the
    // palette's Window colour set below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The band grows to the viewport when the chips are few and keeps its own minimum width when
    // they are many, which is what makes it scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets a drag with the left button scroll the chips as a finger would.
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *band = new QWidget;
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    for (const PosReportDefinition &report : reports) {
        auto *chip = new QPushButton(report.id + u". "_s + report.title, band);
        chip->setObjectName(u"report-chip-"_s + report.id);
        chip->setMinimumHeight(kTouch);
        // The handler keeps its own copy of the id, because the list behind `report` need not
        // outlive the constructor.
        const QString id = report.id;
        connect(chip, &QPushButton::clicked, this, [onSelect, id] {
            if (onSelect)
                onSelect(id);
        });
        row->addWidget(chip);
        _chips.append(chip);
        _ids.append(id);
    }
    // Takes the spare width, so that a few chips stay at the left in their own size.
    row->addStretch(1);
    scroll->setWidget(band);
    outer->addWidget(scroll);
    // 44 + 24 = 68: a chip with the band's margins of 8 above and 8 below needs 60, which leaves 8
    // to spare.
    setFixedHeight(kTouch + 24);
}

// Restyles the existing chips and creates none, so it may run while a chip's click is still being
// handled. An id that matches no report leaves every chip unmarked.
void _ReportSelector::showSelection(const QString &selectedId, bool enabled)
{
    for (int i = 0; i < _chips.size(); ++i) {
        const bool selected = _ids.at(i) == selectedId;
        _chips.at(i)->setEnabled(enabled);
        // The style sheets below do not test this property; the look follows from the same flag
        // directly.
        _chips.at(i)->setProperty("selected", selected);
        _chips.at(i)->setStyleSheet(
            selected ? u"QPushButton { border: 2px solid #f26b1d; background: #fff1e6; color: #1f2937; "
                       "font-weight: 900; border-radius: 16px; padding: 0 14px; }"_s
                     : u"QPushButton { border: 1px solid #d1d5db; background: white; color: #6b7280; "
                       "border-radius: 16px; padding: 0 14px; }"_s);
    }
}

// Reads everything once and never updates: new rows need a new sheet. Without rows the table is
// left out and _texts stays empty, titles included.
_ReportSheet::_ReportSheet(const PosReportDefinition &report, const QList<PosReportRow> &rows,
                           const QString &companyCode, const QString &companyDescription, QWidget *parent)
    : QFrame(parent)
{
    const PosText texts = PosText::of();
    setObjectName(u"report-sheet"_s);
    // The id selector limits the white background and the round corners to the sheet itself; a
    // bare rule would pass to its child labels too.
    setStyleSheet(u"#report-sheet { background: white; border-radius: 8px; }"_s);
    // After the margins of 16 on each side, report 4 has 528 for its table and the others have
    // 328.
    setFixedWidth(report.id == u"4"_s ? 560 : 360);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    // Appends a centred line at the column's current end, so the order of the calls is the order
    // on the sheet. The label is returned for the caller to name or style.
    const auto centred = [this, column](const QString &text, double points, int weight) {
        QLabel *label = sheetLabel(text, points, weight, this);
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
        return label;
    };
    centred(report.title, 13, QFont::Black)->setObjectName(u"report-title"_s);
    // A description made only of blanks counts as missing, and the company code is shown in its
    // place.
    const QString description = companyDescription.trimmed();
    VlOutsideLabel *company = outsideLabel(description.isEmpty() ? companyCode : description, 18, QFont::Black, 3, this);
    company->setAlignment(Qt::AlignHCenter);
    company->setObjectName(u"report-company"_s);
    column->addWidget(company);
    centred(QString(27, u'-'), 12, QFont::Normal);
    centred(texts.ui(u"taxId"_s) + u" : "_s + PosReportModel::_nifEmpresa(companyCode), 12, QFont::Normal)
        ->setObjectName(u"report-tax"_s);
    centred(u"POS"_s, 12, QFont::Normal);
    // The stamp is the time at which this sheet is built, not a time carried by the rows.
    centred(PosReportModel::_stamp(QDateTime::currentDateTime()), 12, QFont::Normal);
    column->addSpacing(6);
    column->addWidget(divider(this));
    if (rows.isEmpty()) {
        QLabel *none = centred(texts.ui(u"noResults"_s), 12, QFont::Normal);
        none->setObjectName(u"report-no-results"_s);
        none->setStyleSheet(u"color: #6b7280;"_s);
    } else {
        // Titles, widths and cell texts all follow this one list, which keeps each value under its
        // title.
        const QList<_ReportColumn> columns = PosReportModel::_columnsFor(report.id, texts);
        auto *table = new QGridLayout;
        table->setHorizontalSpacing(8);
        table->setVerticalSpacing(8);
        QStringList titles;
        for (int c = 0; c < columns.size(); ++c) {
            table->addWidget(sheetLabel(columns.at(c).title, 12.5, QFont::Black, this), 0, c);
            // Grid stretches are whole numbers; the factor of ten keeps one decimal of the weight,
            // so 1.5 becomes 15 against 10 for a weight of 1.
            table->setColumnStretch(c, qRound(columns.at(c).weight * 10));
            titles << columns.at(c).title;
        }
        _texts << titles;
        for (int r = 0; r < rows.size(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns.size(); ++c) {
                const QString cell = PosReportModel::_cellText(rows.at(r), columns.at(c), texts);
                // Row 0 of the grid holds the titles, so data row r goes to r + 1, the same index
                // its texts get in _texts.
                table->addWidget(outsideLabel(cell, 12, QFont::Bold, cellLines, this), r + 1, c);
                cells << cell;
            }
            _texts << cells;
        }
        column->addSpacing(6);
        column->addLayout(table);
    }
    column->addWidget(divider(this));
}

// The model is a child of the screen and goes with it. The widgets that render touches must all
// exist before its first call, which is why the signals, render and the first load come last.
PosReportScreen::PosReportScreen(GlobalData sessionData, QWidget *parent)
    : PosMessagePage(parent), _model(new PosReportModel(std::move(sessionData), this))
{
    const PosText text = PosText::of();
    setObjectName(u"pos-reports"_s);
    const VlPageBar frame = vlPageBar(this, text.ui(u"reports"_s), QMargins(12, 8, 12, 12));
    connect(frame.back, &QToolButton::clicked, this, [this] { finish(); });
    _printRing = new VlBusyRing(this);
    _printRing->setFixedSize(22, 22);
    _printRing->hide();
    frame.bar->addWidget(_printRing);
    _print = posIconButton(this, u"report-print"_s, u"printer"_s, text.ui(u"print"_s));
    connect(_print, &QToolButton::clicked, this, [this] {
        // Asks the model itself, not the button's enabled state, so a click during a load or a
        // running print does nothing.
        if (!_model->loading() && !_model->printing())
            (void)_model->_printCurrentReport();
    });
    frame.bar->addWidget(_print);
    _refresh = posIconButton(this, u"report-refresh"_s, u"refresh"_s, text.ui(u"refresh"_s));
    // Selecting the current report again takes the same path as a chip's tap.
    connect(_refresh, &QToolButton::clicked, this, [this] { _model->_select(_model->reportId()); });
    frame.bar->addWidget(_refresh);

    // A chip's tap changes the model, which restyles the chips in place: none is rebuilt in its click.
    _selector = new _ReportSelector(
        PosReportModel::_localizedReports(text), [this](const QString &id) { _model->_select(id); }, this);
    frame.column->addWidget(_selector);

    // The order of the pages matters: spinner 0, error 1, sheet 2. Render addresses the last one
    // by its number.
    _body = new QStackedLayout;
    _spinner = posCentredSpinner(this);
    _body->addWidget(_spinner);
    const PosPageError error = posPageError(this, text.ui(u"retry"_s));
    _errorView = error.view;
    _errorText = error.text;
    connect(error.retry, &QPushButton::clicked, this, [this] { _model->_select(_model->reportId()); });
    _body->addWidget(_errorView);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    _sheetView = new QWidget;
    _sheetView->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    _sheetHost = new QVBoxLayout(_sheetView);
    // Keeps the sheet of fixed width centred and at the top instead of in the middle of a tall
    // page.
    _sheetHost->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll->setWidget(_sheetView);
    _body->addWidget(scroll);
    frame.column->addLayout(_body, 1);

    connect(_model, &PosReportModel::changed, this, &PosReportScreen::render);
    connect(_model, &PosReportModel::message, this, &PosReportScreen::showMessage);
    // Gives the widgets a defined state before the first load begins; the report with id 1 is the
    // one opened at the start.
    render();
    (void)_model->_loadReport(u"1"_s);
}

PosReportScreen::~PosReportScreen() = default;

// Runs at every changed signal and derives each widget's state from the model alone, so it can be
// called at any time after construction.
void PosReportScreen::render()
{
    const bool loading = _model->loading();
    _print->setEnabled(!loading && !_model->printing());
    // The button and the ring swap places: exactly one of them is shown.
    _print->setVisible(!_model->printing());
    _printRing->setVisible(_model->printing());
    _refresh->setEnabled(!loading);

    _selector->showSelection(_model->reportId(), !loading);

    // The old sheet goes first on every path, so sheet() is null while loading or after an error.
    // Deleting the widget also takes it out of its layout, and the reset keeps a dangling pointer
    // from being deleted at the next render.
    delete _sheet;
    _sheet = nullptr;
    if (loading) {
        _body->setCurrentWidget(_spinner);
    } else if (_model->error()) {
        // The error is dereferenced only in this branch, where it is known to be set.
        _errorText->setText(*_model->error());
        _body->setCurrentWidget(_errorView);
    } else {
        _sheet = new _ReportSheet(_model->currentDefinition(), _model->rows(), _model->data().company(),
                                  _model->data().companyDescription(), _sheetView);
        _sheetHost->addWidget(_sheet);
        // The scroll area around the sheet is kept in no member, hence the number of its page.
        _body->setCurrentIndex(2);
    }
}
