// The document form's header: the letterhead, the dates, the seller, the customer's context,
// the customer, address, reference, discounts, type and series.
#include "documents/ui/document_form_dialog.h"

#include "documents/document_form_values.h"
#include "documents/ui/document_form_parts.h"
#include "documents/ui/documents_widgets.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace DocumentFormParts;
namespace V = VlDocumentValues;

// Builds the top of the document form as widget trees from the values _state holds at the time of
// the call. _documentHeader() makes two columns, placed side by side or stacked. The first takes
// the result of letterhead() and, once the document has a number, that of contextLines(); the
// second shows the customer and the document's own fields. The labels are filled once, so a later
// change in the state shows only in a newly built header. letterhead() also serves the creation
// body, which passes its own height for the case without text.
QWidget *VlDocumentFormDialog::letterhead(int emptyHeight)
{
    // Blank lines are dropped before the split into name and address, so the first line with text
    // becomes the name. For example "Firma\n\nRua 1\nPorto" gives the name "Firma" and the address
    // "Rua 1\nPorto"; a single line leaves the address empty and no second label is added.
    const QString plain = V::plainHeaderText(_state->companyHeader());
    QStringList lines = plain.split(u'\n');
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    auto *box = new QWidget;
    box->setObjectName(u"letterhead"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!lines.isEmpty()) {
        auto *name = plainLabel(vlTr(lines.first().trimmed()));
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(u"font-weight: 700;"_s);
        layout->addWidget(name);
        const QString rest = lines.mid(1).join(u'\n').trimmed();
        if (!rest.isEmpty()) {
            QLabel *address = outsideLines(rest, 8);
            address->setStyleSheet(u"color: #334155; font-size: 12px;"_s);
            layout->addWidget(address);
        }
        layout->addStretch(1);
        return box;
    }
    // The fixed height applies only without text, so the block keeps its place while it waits;
    // with text the box grows to fit its lines.
    box->setFixedHeight(emptyHeight);
    // Two cases end here: no header yet, which shows the moving bar, and a header that holds no
    // readable line, which shows the message.
    if (!_state->companyHeader()) {
        auto *progress = new QProgressBar;
        // A range of 0 to 0 makes Qt draw a busy indicator instead of a percentage.
        progress->setRange(0, 0);
        progress->setFixedSize(120, 6);
        layout->addWidget(progress, 0, Qt::AlignCenter);
    } else {
        auto *missing = plainLabel(vlTr(u"Cabeçalho da empresa não recebido."_s));
        missing->setAlignment(Qt::AlignCenter);
        missing->setStyleSheet(u"color: #B91C1C;"_s);
        layout->addWidget(missing);
    }
    return box;
}

// Shows one of three states, tested in this order: the error text, a busy bar while there are no
// rows, or the debt lines followed by the last closed document. An error therefore hides rows that
// may also be present.
QWidget *VlDocumentFormDialog::contextLines()
{
    auto *box = new QWidget;
    box->setObjectName(u"context-lines"_s);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    if (const auto &error = _state->contextError()) {
        layout->addWidget(smallLabel(*error));
        return box;
    }
    const VlRows &rows = _state->contextRows();
    // This return also guarantees that rows.first() below has a row to read.
    if (rows.isEmpty()) {
        auto *progress = new QProgressBar;
        progress->setRange(0, 0);
        progress->setFixedSize(80, 4);
        layout->addWidget(progress);
        return box;
    }
    for (const VlRow &row : rows)
        layout->addWidget(smallLabel(vlTr(u"Documentos vencidos"_s) + u": "_s +
                                     V::contextDebt(row.value(u"Cliente_Valor_Divida"_s)) + u' ' +
                                     row.value(u"Moeda_Divida"_s)));
    // Each row gives its own debt line, with its own currency, but the last closed document is
    // read from the first row alone.
    const VlRow &first = rows.first();
    // The generic caption stands in when no document type in the lookups has the row's code, so
    // the brackets are not left without a type.
    QString type = vlTr(u"Tipo de documento"_s);
    for (const VlLookupValue &choice : _state->lookups().documentTypes)
        if (choice.code == first.value(u"Tipo_Documento"_s)) {
            type = choice.description;
            break;
        }
    // Only the first ten characters are parsed, so "2024-03-05T10:20:00" is read as "2024-03-05".
    // When no date comes out of it, a dash is shown.
    const auto last = V::pickerDate(first.value(u"Ultimo_Documento_Data"_s).left(10));
    layout->addWidget(smallLabel(vlTr(u"Último documento fechado"_s) + u" ("_s + type + u" / "_s +
                                 first.value(u"Serie"_s) + u"): "_s +
                                 (last ? last->toString(u"dd/MM/yyyy"_s) : u"—"_s)));
    return box;
}

QWidget *VlDocumentFormDialog::_documentHeader()
{
    // This follows the selected tab, not _state->locked(): under tab key 0 the fields given this
    // flag are read-only.
    const bool locked = _state->tabKey() == 0;
    const VlDocumentFormState::Lookups &lookups = _state->lookups();
    // The click handler holds a QPointer, which turns null if the state is destroyed first, so a
    // late click does nothing.
    QPointer<VlDocumentFormState> state(_state);
    auto *header = new QWidget;
    header->setObjectName(u"document-header"_s);
    // Side by side on the card's own width; one over the other where the card is narrower, so
    // that the customer's name and address read whole.
    const bool stacked = narrowCard();
    // The cast gives both branches of the conditional a common pointer type; without it the two
    // layout classes would not convert to each other.
    QBoxLayout *columns = stacked ? static_cast<QBoxLayout *>(new QVBoxLayout(header)) : new QHBoxLayout(header);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(stacked ? 12 : 16);

    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(letterhead(72));
    // The dates are gathered in a list first, so that the optional today button can join them
    // before wrapRow() lays them out.
    QList<QWidget *> dates{_dateInput(u"Data"_s, u"Data documento"_s, 175, false, locked),
                           _dateInput(u"Data_Vencimento"_s, u"Vencimento"_s, 175, true, locked)};
    if (_state->_canSetDocumentToday()) {
        auto *today = outlinedButton(u"action-today"_s, vlTr(u"Hoje"_s));
        today->setIcon(vlLineIcon(u"calendar"_s, QColor(0x0F, 0x76, 0x6E)));
        today->setEnabled(!_state->busy());
        connect(today, &QPushButton::clicked, this, [state] {
            if (state)
                DocumentsWidgets::start(state->_setDocumentToday());
        });
        dates.append(today);
    }
    left->addWidget(wrapRow(dates, 8, 560));
    left->addWidget(
        _lookup(u"Vendedor"_s, u"Vendedor"_s, lookups.sellers, 330, {.onChangedExtra = {}, .readOnly = locked}));
    if (!_state->value(u"Documento"_s).trimmed().isEmpty())
        left->addWidget(contextLines());
    left->addStretch(1);
    columns->addLayout(left, 1);
    // The divider turns with the layout: a horizontal rule between stacked blocks, a vertical one
    // 210 high between columns.
    columns->addWidget(stacked ? rule(false) : rule(true, 210));

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    // The label is created empty because vlLabelOn() needs the widget itself to work out its text.
    auto *customerCaption = smallLabel(QString());
    customerCaption->setText(vlLabelOn(customerCaption, VlField::DocumentCustomer));
    right->addWidget(customerCaption);
    const QString name = _state->value(u"Nome"_s);
    // The customer's name as the server wrote it: one line of the column's width.
    QFont large = font();
    // Size and weight repeat those of the style sheet below. This font goes to vlOutsideLine()
    // with the 480 width, while the sheet sets how the label is drawn, so change both together.
    large.setPixelSize(20);
    large.setWeight(QFont::Bold);
    auto *customer = plainLabel(name.isEmpty() ? vlTr(u"Selecione um cliente"_s) : vlOutsideLine(name, large, 480));
    customer->setObjectName(u"customer-name"_s);
    customer->setStyleSheet(u"font-size: 20px; font-weight: 700; color: #0F172A;"_s);
    right->addWidget(customer);
    right->addWidget(_addressLookup(u"Morada"_s, u"Morada"_s, 2000, locked));
    right->addWidget(_input(u"Referencia"_s, u"Referência externa"_s, 2000,
                            {.keyboard = Qt::ImhNone, .maxLines = 1, .readOnly = locked}));
    // In the interface language's form, as the amounts beside them.
    const auto percent = [this](const QString &key) -> QString {
        // A blank discount is formatted as zero, so the label has a figure before the percent
        // sign.
        const QString value = _state->value(key).trimmed();
        return V::displayNumber(value.isEmpty() ? u"0"_s : value, 2) + u'%';
    };
    auto *discounts = smallLabel(vlTr(u"Desc. 1"_s) + u" "_s + percent(u"DescontoGeral1"_s) + u"   "_s +
                                 vlTr(u"Desc. 2"_s) + u" "_s + percent(u"DescontoGeral2"_s));
    discounts->setObjectName(u"discounts"_s);
    right->addWidget(discounts);
    auto *typeRow = new QHBoxLayout;
    typeRow->setSpacing(8);
    // The type stays read-only here whatever the tab; it can be chosen only in the creation body.
    // The series beside it follows the locked flag.
    typeRow->addWidget(_lookup(u"Tipo"_s, u"Tipo de documento"_s, lookups.documentTypes, 210,
                               {.onChangedExtra = {}, .readOnly = true}));
    typeRow->addWidget(
        _lookup(u"Serie"_s, u"Série"_s, lookups.series, 110, {.onChangedExtra = {}, .readOnly = locked}));
    typeRow->addStretch(1);
    right->addLayout(typeRow);
    right->addStretch(1);
    columns->addLayout(right, 1);
    return header;
}
