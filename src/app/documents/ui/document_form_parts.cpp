/*
 * Builds captions, fields, buttons, rows and a table as free-standing widgets: nearly all come
 * back without a parent, so the caller must place them in a layout or own them otherwise. Most
 * texts pass through plainLabel, which cuts them and shows them without markup; the caption, title
 * and dialog builders restyle what it returns. wrapRow and twoEnds settle their arrangement once,
 * from the width they are told, and do not follow a later resize. confirm is the exception to the
 * pattern: it runs a whole dialog and answers as a coroutine.
 */
#include "documents/ui/document_form_parts.h"

#include "documents/ui/documents_widgets.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_headings.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace DocumentFormParts {

namespace {
// What a label of the form shows of a text at most.
constexpr qsizetype labelLength = 1024;
constexpr int labelLines = 8;
} // namespace

// The frame and ground of the form's read-only boxes (a chosen value, the departure summary), so
// that a field that takes nothing does not pass for one that does.
const QString kReadOnlyEdit =
    u"QLineEdit[readOnly=\"true\"], QPlainTextEdit[readOnly=\"true\"] { border: 1px solid #CBD5E1;"
    u" border-radius: 4px; padding: 0 6px; background: #F8FAFC; color: #1F2937; }"_s;

// The cut is made once, on the text given here: a later setText on the returned label goes in
// unshortened, so outside text must be cut again by whoever sets it.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    // Its text often holds the server's words: a short block of outside text.
    auto *label = new QLabel(vlOutsideBlock(text, labelLength, labelLines, VlOutsideText::boxRun), parent);
    // QLabel's default format guesses, and would render a text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *smallLabel(const QString &text)
{
    auto *label = plainLabel(text);
    label->setStyleSheet(u"color: #334155; font-size: 12px;"_s);
    return label;
}

// Unlike plainLabel, nothing is cut here: the label receives the whole text along with its line
// limit and does the fitting itself.
QLabel *outsideLines(const QString &text, int lines)
{
    auto *label = new VlOutsideLabel(nullptr, lines);
    label->setOutsideText(text);
    return label;
}

// The length counts only for a vertical rule, and only above zero; a horizontal rule ignores it,
// and 0 leaves the height to the layout.
QFrame *rule(bool vertical, int length)
{
    auto *line = new QFrame;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(u"color: #CBD5E1;"_s);
    if (vertical && length > 0)
        line->setFixedHeight(length);
    return line;
}

// Takes over control and error by adding them to the box; error may be null, control may not. The
// width has three cases: zero or less leaves the box free, a value below kFullWidth fixes it with
// the fraction dropped (170.6 gives 170), and kFullWidth or more leaves it free again.
QWidget *captioned(const QString &caption, QWidget *control, QWidget *error, double width)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *label = plainLabel(caption);
    label->setStyleSheet(u"color: #475569; font-size: 12px;"_s);
    layout->addWidget(label);
    layout->addWidget(control);
    if (error)
        layout->addWidget(error);
    // A full-width field follows its column instead.
    if (width > 0 && width < kFullWidth)
        box->setFixedWidth(int(width));
    return box;
}

// The caption shows the translation, while the untranslated source is kept as a property on the
// label, so that the label can still be traced to its source text.
QWidget *captionedField(const QString &source, QWidget *control, QWidget *error, double width)
{
    QWidget *box = captioned(vlTr(source), control, error, width);
    // The caption is the first child label because captioned adds it before the control and the
    // error, so an error that is itself a QLabel is not picked. Looking at direct children only
    // keeps labels inside the control out of the search. Changing the order in captioned would
    // break this.
    if (auto *label = box->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        label->setProperty(vlLabelSourceProperty, source);
    return box;
}

// The text is set as given, with no translation here; the name becomes the object name.
QPushButton *outlinedButton(const QString &name, const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setMinimumHeight(40);
    button->setStyleSheet(u"QPushButton { background: white; color: #0F766E; border: 1px solid #0F766E;"
                          u" border-radius: 4px; padding: 0 16px; }"
                          u"QPushButton:disabled { color: #9CA3AF; border-color: #CBD5E1; }"_s);
    return button;
}

QPushButton *filledButton(const QString &name, const QString &text)
{
    auto *button = DocumentsWidgets::actionButton(name, nullptr);
    button->setText(text);
    return button;
}

// Fills lines greedily, in the order given. With spacing 12, 300 available and items of 100, 150
// and 80, the first leaves used at 112; the second fits, as 112 + 12 + 150 = 274; the third would
// need 274 + 12 + 80 = 366 and opens a new line.
QWidget *wrapRow(const QList<QWidget *> &items, int spacing, double available)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    QHBoxLayout *line = nullptr;
    double used = 0;
    for (QWidget *item : items) {
        // A width fixed by the caller shows up in minimumWidth and not in sizeHint, so the larger
        // of the two is taken. A widget without a usable hint counts by its minimum alone.
        const double width = item->sizeHint().width() > 0 ? std::max(item->minimumWidth(), item->sizeHint().width())
                                                          : item->minimumWidth();
        // An item wider than the space still gets a line: it is added after this test whatever its
        // width.
        if (!line || (used > 0 && used + spacing + width > available)) {
            line = new QHBoxLayout;
            line->setSpacing(spacing);
            column->addLayout(line);
            used = 0;
        }
        line->addWidget(item, 0, Qt::AlignBottom);
        used += width + spacing;
    }
    // Without items no line was ever made, and the box comes back empty.
    if (line)
        line->addStretch(1);
    return box;
}

QLabel *titleLabel(const QString &text)
{
    auto *label = plainLabel(text);
    label->setStyleSheet(u"font-size: 16px; font-weight: 600; color: #0F172A;"_s);
    return label;
}

// Rows and columns are matched by position: the n-th text of a row belongs to the n-th column,
// whose kind also decides how its cells and its width are treated.
QWidget *textTable(const QString &name, const QList<Column> &columns, const QList<QStringList> &rows)
{
    auto *table = new QTableWidget(int(rows.size()), int(columns.size()));
    table->setObjectName(name);
    // The table is for reading only: no editing, no selection, and without focus the Tab key
    // passes over it to the next field.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    QStringList headings;
    QList<VlColumnSpec> kinds;
    for (const Column &column : columns) {
        headings.append(column.heading);
        kinds.append({column.kind});
    }
    vlSetHeadings(table, headings);
    // A row shorter than the columns gives empty cells, since value(c) returns an empty string
    // past the end; texts beyond the last column are left out.
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            // The server's text: a line of it in the cell, more of it in the tooltip.
            const QString whole = rows.at(r).value(c);
            QTableWidgetItem *item =
                DocumentsWidgets::textItem(vlOutsideLine(whole), columns.at(c).kind == VlColumnKind::Amount);
            item->setToolTip(vlPlainToolTip(whole));
            table->setItem(r, c, item);
        }
    VlTableFit::Options options;
    options.rowHeight = 36;
    options.toRows = true;
    VlTableFit::attach(table, kinds, options);
    return table;
}

// The blocks stand side by side only if both minimum widths and 24 pixels fit: minimums of 300 and
// 400 need 724, and 723 stacks them. minimumWidth() is 0 for a widget whose minimum was never set,
// so callers should set one on each block for the test to mean anything.
QWidget *twoEnds(QWidget *left, QWidget *right, int available)
{
    auto *box = new QWidget;
    const bool side = available >= left->minimumWidth() + right->minimumWidth() + 24;
    // The cast gives both branches one type; the two layout classes have no common pointer type
    // the conditional could find itself.
    QBoxLayout *layout = side ? static_cast<QBoxLayout *>(new QHBoxLayout(box)) : new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(left, 0, Qt::AlignTop | Qt::AlignLeft);
    // In the stacked form a stretch would open a vertical gap between the blocks instead of
    // pushing them apart sideways.
    if (side)
        layout->addStretch(1);
    layout->addWidget(right, 0, Qt::AlignTop | Qt::AlignRight);
    return box;
}

// Needs no available width, unlike wrapRow, because the wrapping is left to the layout.
QWidget *flow(const QList<QWidget *> &items, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new VlFlowLayout(box, spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *item : items)
        layout->addWidget(item);
    return box;
}

// The title and text are taken by value so that they live in the coroutine's frame and do not
// depend on the caller's strings during the wait. The title serves both as window title and as
// heading inside the dialog.
QCoro::Task<bool> confirm(QWidget *parent, QString title, QString text)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"confirm-dialog"_s);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(titleLabel(title));
    layout->addWidget(plainLabel(text));
    auto *buttons = new QDialogButtonBox(dialog);
    // The roles, not the order of these calls, decide which signal a button raises and where the
    // platform places it.
    QPushButton *no = buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    no->setObjectName(u"confirm-no"_s);
    QPushButton *yes = buttons->addButton(vlTr(u"Confirmar"_s), QDialogButtonBox::AcceptRole);
    yes->setObjectName(u"confirm-yes"_s);
    for (QPushButton *button : {no, yes})
        button->setMinimumHeight(44);
    // The button box only emits signals; without these connections a click would leave the dialog
    // open.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    auto running = vlRunDialog(dialog);
    // The dialog is not touched after this wait, because the run deletes it; only the result code
    // is carried over. Closing with Escape gives Rejected, and so false.
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted;
}

} // namespace DocumentFormParts
