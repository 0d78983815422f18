/*
 * Lets the user edit a copy of one document line and hands back a new row only when it passes
 * validation. The original stays in _line, while each field writes its changes into _values
 * through setValue; saving reads that map and not the widgets. _save runs _validate over it, shows
 * the messages in the labels that withError registered in _errors, and on success stores the
 * result of _answer before accepting. The static edit wraps the whole course: it creates the
 * dialog, waits for it and returns the stored answer or nothing.
 */
#include "documents/ui/document_line_dialog.h"

#include "documents/document_form_values.h"
#include "documents/ui/document_form_parts.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

using namespace Qt::StringLiterals;
namespace V = VlDocumentValues;

namespace {

// Shows its text whole, where the label of the same name in DocumentFormParts cuts it.
QLabel *plainLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The decimal rule of a key, when it has one: decimals, integer digits, required, not zero, percentage.
struct DecimalRule
{
    int decimals;
    int integers;
    bool required;
    bool nonZero;
    bool percentage;
};

// The quantity is required and may not be zero; the price is required but may be zero; the
// discount may be left empty and is checked as a percentage. Other keys have no rule and give
// nullopt, which _validate does not test for, so a key added to its decimal list needs a rule here
// too.
std::optional<DecimalRule> decimalRule(const QString &key)
{
    if (key == u"Quantidade"_s)
        return DecimalRule{3, 7, true, true, false};
    if (key == u"Preco"_s)
        return DecimalRule{10, 11, true, false, false};
    if (key == u"Desconto"_s)
        return DecimalRule{2, 3, false, false, true};
    return std::nullopt;
}

// The card's width inside its margins.
constexpr int kContentWidth = 820;

} // namespace

// line and vatCodes are moved into members before the body runs, so the body must read _line and
// _vatCodes, not the parameters. warehouses is not kept: it is needed only while its list is
// built.
VlDocumentLineDialog::VlDocumentLineDialog(VlRow line, bool stockArticle, QList<VlLookupValue> vatCodes,
                                           QList<VlLookupValue> warehouses, QWidget *parent)
    : QDialog(parent), _line(std::move(line)), _stockArticle(stockArticle), _vatCodes(std::move(vatCodes))
{
    setObjectName(u"document-line-dialog"_s);
    setWindowTitle(vlTr(u"Editar linha"_s));
    setModal(true);
    // Must come before any field is built, since the fields take their first text from _values.
    // Only the keys of lineKeys are copied; what else the line holds stays in _line.
    for (const QString &key : V::lineKeys())
        _values.insert(key, _line.value(key));

    auto *outer = new QVBoxLayout(this);
    auto *card = new QFrame;
    card->setObjectName(u"line-card"_s);
    // The selector names the card, so the border and ground do not spread to the widgets inside
    // it.
    card->setStyleSheet(u"#line-card { background: white; border: 1.4px solid #0F766E; border-radius: 14px; }"_s);
    outer->addWidget(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto *title = plainLabel(vlTr(u"Editar linha"_s));
    title->setStyleSheet(u"font-size: 18px; font-weight: 700; color: #0F172A;"_s);
    layout->addWidget(title);

    auto *article = new QPushButton(vlLineIcon(u"search"_s), vlTr(u"Artigo"_s));
    article->setObjectName(u"line-article"_s);
    article->setFixedWidth(120);
    article->setMinimumHeight(36);
    article->setEnabled(false);

    // The closing stretch takes the spare width, which keeps the fields packed to the left at
    // their own widths.
    const auto row = [](const QList<QWidget *> &items) {
        auto *fields = new QHBoxLayout;
        fields->setSpacing(12);
        for (QWidget *item : items)
            fields->addWidget(item, 0, Qt::AlignBottom);
        fields->addStretch(1);
        return fields;
    };
    // The widths are chosen to fit the card: 90 + 170 + 120 + 390 and three gaps of 12 make 806,
    // within kContentWidth. Widening a field here means taking the width from another.
    layout->addLayout(row({_input(u"Linha"_s, vlTrNoop(u"Linha"_s), 90, true),
                           _input(u"Referencia"_s, vlTrNoop(u"Referência"_s), 170, true), article,
                           _input(u"Descricao"_s, vlTrNoop(u"Descrição"_s), 390, _stockArticle)}));
    // The VAT and warehouse lists grow to show their longest choice whole; when that leaves the
    // row no room they stand on a line of their own.
    QList<QWidget *> amounts{_input(u"Quantidade"_s, vlTrNoop(u"Qtd."_s), 100, false, true),
                             _input(u"Unidade"_s, vlTrNoop(u"Un."_s), 90, false),
                             _input(u"Preco"_s, vlTrNoop(u"Preço"_s), 110, false, true),
                             _input(u"Desconto"_s, vlTrNoop(u"Desc."_s), 90, false, true)};
    QWidget *vat = _vatLookup();
    QWidget *warehouse = _lookupLine(warehouses);
    // Adds up the widths with a gap of 12 for each item. It reads maximumWidth because
    // setFixedWidth sets it; an item whose width was not fixed would report Qt's huge default and
    // force the second line.
    const auto taken = [](const QList<QWidget *> &items) {
        int width = 12 * int(items.size());
        for (const QWidget *item : items)
            width += item->maximumWidth();
        return width;
    };
    // The 12 taken off is the gap counted after the last item. The four amount fields take 390 +
    // 48 = 438, so the two lists share the row as long as their widths add up to 370 or less: 160
    // and 170 give 780 and fit, 250 and 170 give 870 and do not.
    if (taken(amounts) + taken({vat, warehouse}) - 12 <= kContentWidth) {
        layout->addLayout(row(amounts + QList<QWidget *>{vat, warehouse}));
    } else {
        // Past the card's width a choice is cut as announced, its whole text in the tip.
        warehouse->setFixedWidth(std::min(warehouse->maximumWidth(), kContentWidth / 3));
        // The warehouse list has to be narrowed first, because its new width sets what is left
        // here. At its limit of 820 / 3 = 273 it takes 285 with its gap, and the VAT list may have
        // up to 535.
        vat->setFixedWidth(std::min(vat->maximumWidth(), kContentWidth - taken({warehouse})));
        layout->addLayout(row(amounts));
        layout->addLayout(row({vat, warehouse}));
    }
    layout->addLayout(row({_input(u"Observacoes"_s, vlTrNoop(u"Observações"_s), kContentWidth - 60, false, false, 3)}));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *back = new QPushButton;
    back->setText(vlLabelOn(back, u"VOLTAR"_s));
    back->setObjectName(u"line-back"_s);
    back->setMinimumHeight(40);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    auto *save = new QPushButton(vlTr(u"SALVAR"_s));
    save->setObjectName(u"line-save"_s);
    save->setMinimumHeight(40);
    // Enter in a line edit saves, while in the notes box it still starts a new line.
    save->setDefault(true);
    save->setStyleSheet(u"QPushButton { background: #0F766E; color: white; border-radius: 4px; padding: 0 18px; }"_s);
    connect(save, &QPushButton::clicked, this, &VlDocumentLineDialog::_save);
    buttons->addWidget(back);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // The 40 are the layout's left and right margins of 20, which leaves exactly kContentWidth for
    // the rows.
    card->setFixedWidth(kContentWidth + 40);
}

// The arguments are values, so the coroutine owns them and passes them on by move. The caller must
// await the task to learn the outcome; a rejected dialog and one closed by other means both give
// nullopt.
QCoro::Task<std::optional<VlRow>> VlDocumentLineDialog::edit(QWidget *parent, VlRow line, bool stockArticle,
                                                             QList<VlLookupValue> vatCodes,
                                                             QList<VlLookupValue> warehouses)
{
    auto *dialog =
        new VlDocumentLineDialog(std::move(line), stockArticle, std::move(vatCodes), std::move(warehouses), parent);
    QPointer<VlDocumentLineDialog> guard(dialog);
    // Read the answer before the run deletes the dialog.
    std::optional<VlRow> answered;
    // accept() emits accepted while the dialog still exists, so the copy is taken in time.
    // answered lives in the coroutine's frame and outlasts the wait, and naming the dialog as
    // context ends the connection together with it.
    connect(dialog, &QDialog::accepted, dialog, [dialog, &answered] { answered = dialog->answer(); });
    const int result = co_await vlRunDialog(dialog);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return answered;
}

// Keeps the line's present code selectable even when the list no longer offers it. The code is
// trimmed before the comparison, the listed codes are not.
QList<VlLookupValue> VlDocumentLineDialog::_vatOptions(const QList<VlLookupValue> &vatCodes, const QString &code,
                                                       const QString &rate)
{
    const QString current = code.trimmed();
    const bool listed =
        std::any_of(vatCodes.cbegin(), vatCodes.cend(), [&](const VlLookupValue &v) { return v.code == current; });
    // An empty code needs no extra entry, and a listed one would appear twice.
    if (current.isEmpty() || listed)
        return vatCodes;
    QString label = vlTr(u"IVA aplicado"_s);
    const QString trimmedRate = rate.trimmed();
    // A rate that is not a number is shown as given.
    if (!trimmedRate.isEmpty())
        label = vlTr(u"IVA"_s) + u' ' + V::displayNumber(trimmedRate, 2) + u'%';
    QList<VlLookupValue> options{{current, label}};
    options.append(vatCodes);
    return options;
}

// Checks every field instead of stopping at the first failure, so that all messages can be shown
// at once. An empty map means the values may be saved.
QMap<QString, QString> VlDocumentLineDialog::_validate(const VlRow &values)
{
    QMap<QString, QString> errors;
    // Blanks alone count as missing, in line with _answer, which would trim them to nothing.
    for (const QString &key : {u"Referencia"_s, u"Descricao"_s})
        if (values.value(key).trimmed().isEmpty())
            errors.insert(key, vlTr(u"Obrigatório"_s));
    for (const QString &key : {u"Quantidade"_s, u"Preco"_s, u"Desconto"_s}) {
        // Dereferenced without a test: each key in this list must have a rule in decimalRule.
        const DecimalRule rule = *decimalRule(key);
        if (const auto message = V::decimalError(values.value(key), rule.decimals, rule.integers, rule.required,
                                                 rule.nonZero, rule.percentage))
            errors.insert(key, *message);
    }
    return errors;
}

// The line number is taken from the original, so it cannot be changed by an edit. Apart from it
// the answer holds only the keys of lineKeys; other columns of the line are not passed on.
VlRow VlDocumentLineDialog::_answer(const VlRow &line, const VlRow &values)
{
    VlRow answer;
    answer.insert(u"Numero_Linha_Documento"_s, line.value(u"Numero_Linha_Documento"_s));
    for (const QString &key : V::lineKeys())
        answer.insert(key, values.value(key).trimmed());
    return answer;
}

// Changes the stored value only: the widget on screen is not updated, and an error already shown
// stays until the next _save.
void VlDocumentLineDialog::setValue(const QString &key, const QString &text)
{
    _values.insert(key, text);
}

void VlDocumentLineDialog::_save()
{
    const QMap<QString, QString> errors = _validate(_values);
    // Goes through all the error labels and not just the failures: a field corrected since the
    // last attempt yields an empty message here, which clears and hides its label.
    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it) {
        const QString message = errors.value(it.key());
        it.value()->setText(message);
        it.value()->setVisible(!message.isEmpty());
    }
    // The dialog stays open with the messages showing, and _answered is left as it was.
    if (!errors.isEmpty())
        return;
    // Has to be stored before accept(), whose signal makes edit read the answer at once.
    _answered = _answer(_line, _values);
    accept();
}

// Registers the label under the key so that _save can find it. Keys must be unique within the
// dialog, since a second field with the same key would take over the entry and leave the first
// without messages.
QWidget *VlDocumentLineDialog::withError(const QString &key, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field);
    auto *error = plainLabel(QString());
    error->setObjectName(u"line-error-"_s + key);
    error->setStyleSheet(u"color: #B91C1C; font-size: 12px;"_s);
    // A hidden widget takes no room in the layout, so the field grows by the message only after a
    // failed save.
    error->setVisible(false);
    layout->addWidget(error);
    _errors.insert(key, error);
    return box;
}

// Builds caption, control and error label as one fixed-width column. More than one line gives a
// plain text box, in which the decimal flag has no effect; otherwise it is a line edit, which can
// convert numbers both ways.
QWidget *VlDocumentLineDialog::_input(const QString &key, const QString &label, int width, bool readOnly, bool decimal,
                                      int maxLines)
{
    QWidget *control = nullptr;
    if (maxLines > 1) {
        auto *edit = new QPlainTextEdit(_values.value(key));
        // Three lines give 22 * 3 + 14 = 80 pixels.
        edit->setFixedHeight(22 * maxLines + 14);
        edit->setReadOnly(readOnly);
        // Connected after the first text is in, so building the field does not write to _values.
        // This signal also fires for changes made by code, unlike the textEdited used for line
        // edits.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, key, edit] { setValue(key, edit->toPlainText()); });
        control = edit;
    } else {
        // A number in the interface language's form, read back in it.
        auto *edit = new QLineEdit(decimal ? V::editNumber(_values.value(key), key == u"Quantidade"_s ? 0 : 2)
                                           : _values.value(key));
        edit->setMinimumHeight(36);
        edit->setReadOnly(readOnly);
        if (decimal)
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Set on every line edit, since the selector applies only where readOnly is true. It comes
        // after setReadOnly because Qt does not reapply a style sheet by itself when a property
        // changes later.
        edit->setStyleSheet(DocumentFormParts::kReadOnlyEdit);
        // textEdited fires only when the user types. A number left alone therefore keeps the value
        // it had in the line, even if the field displays it in another form.
        connect(edit, &QLineEdit::textEdited, this,
                [this, key, decimal](const QString &text) { setValue(key, decimal ? V::typedNumber(text) : text); });
        control = edit;
    }
    control->setObjectName(u"line-input-"_s + key);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = plainLabel(QString());
    caption->setText(vlLabelOn(caption, label));
    caption->setStyleSheet(u"color: #475569; font-size: 12px;"_s);
    layout->addWidget(caption);
    layout->addWidget(withError(key, control));
    // The constructor relies on this fixed width when it adds up a row.
    box->setFixedWidth(width);
    return box;
}

// The choices include the present code even if it is not in _vatCodes; the rate for its label
// comes from the original line.
QWidget *VlDocumentLineDialog::_vatLookup()
{
    const QString current = _values.value(u"IVA"_s).trimmed();
    QList<VlValueListItem> items;
    for (const VlLookupValue &option : _vatOptions(_vatCodes, current, _line.value(u"Taxa_IVA"_s)))
        items.append({option.code, option.description});
    // A blank code is passed as nullopt, meaning that nothing is chosen, and not as a choice with
    // an empty code. A new choice goes straight into _values, as typing does in the other fields.
    auto *list = new VlValueList(vlTrNoop(u"IVA"_s), current.isEmpty() ? std::nullopt : std::optional(current), items,
                                 [this](const QString &value) { setValue(u"IVA"_s, value); });
    list->setObjectName(u"line-lookup-IVA"_s);
    list->setSearchable(false);
    // Every choice whole: they are the server's words.
    list->setFixedWidth(std::max(160, list->choicesWidth()));
    return list;
}

// Works like _vatLookup for the warehouse, with the present code handed over alongside the list.
// Neither list has an error label, and _validate does not check their keys.
QWidget *VlDocumentLineDialog::_lookupLine(const QList<VlLookupValue> &warehouses)
{
    const QString current = _values.value(u"Armazem"_s).trimmed();
    QList<VlValueListItem> items;
    for (const VlLookupValue &option : VlFormHelpers::_lookupWithCurrent(warehouses, current))
        items.append({option.code, option.description});
    auto *list = new VlValueList(vlTrNoop(u"Armazém"_s), current.isEmpty() ? std::nullopt : std::optional(current),
                                 items, [this](const QString &value) { setValue(u"Armazem"_s, value); });
    list->setObjectName(u"line-lookup-Armazem"_s);
    list->setSearchable(false);
    // screen() can be null, in which case a width of 1280 is assumed.
    const QScreen *screen = this->screen();
    const double screenWidth = screen ? screen->availableGeometry().width() : 1280;
    // The longest choice wins over the width fitted to the screen, so the list starts out wide
    // enough for it; the constructor may still narrow it when the lists move to their own row.
    list->setFixedWidth(std::max(int(VlFormHelpers::_vlFitWidth(screenWidth, 150, 170)), list->choicesWidth()));
    return list;
}
