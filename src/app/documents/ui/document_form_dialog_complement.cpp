// The complementary view of the document form: its tab row, the panels of the tabs, the
// departure and delivery panel with its read-only summary, the map and the totals summary.
#include "documents/document_form_values.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/document_form_parts.h"
#include "documents/ui/documents_widgets.h"
#include "entities/ui/entity_google_map.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/document_amount_label.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_line_icons.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace DocumentFormParts;
namespace V = VlDocumentValues;

namespace {

// One button of the tab row. The key is what the state remembers as the open tab and what
// complementPanel() switches on, so the two must agree.
struct Tab
{
    // Not a position in the row: the keys have gaps, such as 4 followed by 7.
    int key;
    // Kept in the source language; _complementTabs() translates it each time it builds the row.
    QString label;
};

// The tab row in its order; the DANFE panel (14) has no button.
const QList<Tab> &tabs()
{
    // Built once, on the first call, and then shared, which is why no translated text may be
    // stored here: it would keep the language of that first call. A tab added here also needs a
    // case in complementPanel(), otherwise its button opens no panel.
    static const QList<Tab> list{{2, u"DADOS"_s},      {3, u"TRANSPORTE"_s},  {4, u"VOLUMES"_s}, {7, u"IMPOSTOS"_s},
                                 {8, u"DUPLICATA"_s},  {9, u"IMP/EXP"_s},     {10, u"MAPA"_s},   {11, u"COMANDOS"_s},
                                 {12, u"FICHEIROS"_s}, {13, u"PAGAMENTOS"_s}, {15, u"LACRES"_s}};
    return list;
}

// A field of a row shown as it came; nothing when the row lacks it.
QStringList cells(const VlRow &row, const QStringList &keys)
{
    // The result has one entry for each key, in the order asked, even where the row has no such
    // field. That keeps the cells under the right headings, since the callers list the table
    // columns in the same order.
    QStringList out;
    for (const QString &key : keys)
        out.append(row.value(key));
    return out;
}

// Stacks the widgets from top to bottom in a new box. The layout makes the box their parent, so
// the caller has only the returned widget to place.
QWidget *column(const QList<QWidget *> &items, int spacing = 12)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // No margin of its own, so columns can be nested without growing inwards; the padding of a
    // panel comes from _paper().
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items)
        layout->addWidget(item);
    return box;
}

// A note under an empty list.
QLabel *note(const QString &name, const QString &text)
{
    // The text must already be translated by the caller.
    auto *label = plainLabel(text);
    label->setObjectName(name);
    label->setStyleSheet(u"color: #64748B;"_s);
    return label;
}

} // namespace

// Builds a button whose enabled state follows the form. A width of 0 leaves the size to the
// layout; otherwise the width is a lower bound: with 130 asked and a label that needs 152, the
// button is fixed at 152. Callers that only read pass false for writes, so that their button stays
// usable on a locked document.
QPushButton *VlDocumentFormDialog::panelButton(const QString &name, const QString &label, int width, bool filled,
                                               std::function<void()> run, bool writes)
{
    QPushButton *button = filled ? filledButton(name, vlTr(label)) : outlinedButton(name, vlTr(label));
    // As wide as asked, or as its label needs in the language shown.
    if (width > 0)
        button->setFixedWidth(std::max(width, button->sizeHint().width()));
    // While busy, both kinds of button are off; when only locked, just the writing ones are. The
    // state is read once, here, so a later change shows only when the button is built again or a
    // caller sets it anew.
    button->setEnabled(!_state->busy() && !(writes && _state->locked()));
    // The callers' closures hold the state through a QPointer and test it, so a click that comes
    // after the state is gone does nothing.
    connect(button, &QPushButton::clicked, this, std::move(run));
    return button;
}

// ---------------------------------------------------------------- frame

QWidget *VlDocumentFormDialog::_complementBody()
{
    // Stacks the document header, the tab row, the panel of the open tab, and last the addresses
    // beside the totals. That last row does not depend on the tab, so it stays in view whichever
    // panel is open.
    auto *body = new QWidget;
    body->setObjectName(u"complement-body"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(_documentHeader());
    layout->addWidget(rule(false));
    layout->addWidget(_complementTabs());
    layout->addWidget(rule(false));
    // A key without a panel gives null, and the body then simply goes on with the addresses.
    if (QWidget *panel = complementPanel(_state->tabKey()))
        layout->addWidget(panel);
    // Built after the tab's panel, but independent of it; its width is set below according to the
    // card.
    QWidget *addresses = _addressesTab();
    // On a narrower card its fields wrap, and the totals stand under it.
    addresses->setMinimumWidth(narrowCard() ? 0 : 720);
    // With the minimum of 720 set above, this makes the panel exactly 720 wide on a wide card; on
    // a narrow one it may shrink from 720 down to what its fields need.
    addresses->setMaximumWidth(720);
    // On a wide card the row is given the dialog's width less 100, but at least 600: a dialog 1000
    // wide gives 900, one 650 wide gives 600. A narrow card passes 0, which asks for no such
    // width.
    layout->addWidget(twoEnds(addresses, _summaryBox(), narrowCard() ? 0 : std::max(600, width() - 100)));
    return body;
}

// Builds the whole row anew from tabs(). The highlighted button is chosen from the state's tab key
// at that moment, so the row has to be rebuilt for a new choice to show.
QWidget *VlDocumentFormDialog::_complementTabs()
{
    QList<QWidget *> buttons;
    // The closures outlive this call, so they hold a guarded pointer instead of reaching the state
    // through the dialog.
    QPointer<VlDocumentFormState> state(_state);
    for (const Tab &tab : tabs()) {
        auto *button = new QPushButton(vlTr(tab.label));
        button->setObjectName(u"complement-tab-"_s + QString::number(tab.key));
        button->setMinimumHeight(40);
        // At most one button matches. With the DANFE panel open (key 14) none does, and the row
        // shows no selection.
        const bool selected = _state->tabKey() == tab.key;
        button->setStyleSheet(selected ? u"QPushButton { background: #0F766E; color: white; border-radius: 4px;"
                                         u" padding: 0 14px; font-weight: 600; }"_s
                                       : u"QPushButton { background: white; color: #1F2937; border: 1px solid"
                                         u" #CBD5E1; border-radius: 4px; padding: 0 14px; }"_s);
        // The closure takes a copy of the number and needs nothing else of the tab.
        const int key = tab.key;
        // A click only records the key in the state. Neither the panel nor the button colours are
        // changed here.
        connect(button, &QPushButton::clicked, this, [state, key] {
            if (state)
                state->setTabKey(key);
        });
        buttons.append(button);
    }
    QWidget *row = flow(buttons, 8);
    row->setObjectName(u"complement-tabs"_s);
    return row;
}

// Maps a tab key to a freshly built panel that the caller must place in a layout or delete. Each
// call builds new widgets from the current state; the map widget inside _mapTab() is the
// exception, being kept and reused.
QWidget *VlDocumentFormDialog::complementPanel(int key)
{
    switch (key) {
    case 2:
        return _dadosTab();
    case 3:
        return _transportTab();
    case 4:
        return _volumesTab();
    case 7:
        return _taxesTab();
    case 8:
        return _duplicataTab();
    case 9:
        return _impExpTab();
    case 10:
        return _mapTab();
    case 11:
        return _commandsTab();
    case 12:
        return _filesTab();
    case 13:
        return _paymentsTab();
    // Reached only when the state's tab key is set to 14 by other means than the tab row.
    case 14:
        return _danfeTab();
    case 15:
        return _lacresTab();
    // Keys with no panel, such as 5 or 6, end here; callers must be ready for null.
    default:
        return nullptr;
    }
}

// Wraps the content in the bordered white card the panels share. The name serves twice, as object
// name and as style selector, so it must be usable in both, as "panel-map" is.
QWidget *VlDocumentFormDialog::_paper(const QString &name, QWidget *content)
{
    auto *card = new QFrame;
    card->setObjectName(name);
    // The selector names this one card. A bare rule would also reach the widgets inside it and
    // draw the border and rounded corners around them.
    card->setStyleSheet(u"#"_s + name + u" { background: white; border: 1px solid #99D5CF; border-radius: 12px; }"_s);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 2);
    // The last number is the opacity out of 255, so 40 gives a shadow of about 16 per cent.
    shadow->setColor(QColor(15, 118, 110, 40));
    // The card takes ownership of the effect, and a widget holds just one: setting another would
    // delete this one.
    card->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(content);
    return card;
}

// ---------------------------------------------------------------- totals

QWidget *VlDocumentFormDialog::_summaryRow(const QString &label, const QString &value, bool bold, const QString &key)
{
    // One caption with its amount. The value arrives already formatted; nothing is computed here.
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *caption = plainLabel(label);
    auto *amount = plainLabel(value);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The name lets a single amount be found again: the key "Sub_Total" gives "total-Sub_Total".
    // An empty key leaves the label unnamed.
    if (!key.isEmpty())
        amount->setObjectName(u"total-"_s + key);
    if (bold) {
        caption->setStyleSheet(u"font-weight: 700;"_s);
        amount->setStyleSheet(u"font-weight: 700; font-size: 16px;"_s);
    }
    line->addWidget(caption);
    // The stretch gives the amount all the width the caption leaves, so its right alignment puts
    // the figures of all rows on one edge.
    line->addWidget(amount, 1);
    return row;
}

// Shows four amounts as the state holds them. They are not added up here, so the total agrees with
// the other rows only as far as the state's values do.
QWidget *VlDocumentFormDialog::_summaryBox()
{
    auto *box = new QWidget;
    box->setObjectName(u"totals-summary"_s);
    // A fixed width keeps the box from growing or shrinking with the length of the amounts.
    box->setFixedWidth(250);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(rule(false));
    auto *title = plainLabel(vlTr(u"Resumo"_s));
    title->setStyleSheet(u"font-weight: 600; color: #0F172A;"_s);
    layout->addWidget(title);
    // Reads the field by its key and formats it with two decimals. The same key is then passed to
    // _summaryRow() to name the label, so the two must be kept equal in each call below.
    const auto amount = [this](const QString &key) { return V::displayNumber(_state->value(key), 2); };
    layout->addWidget(_summaryRow(documentAmountLabel(u"Débito"_s), amount(u"Sub_Total"_s), false, u"Sub_Total"_s));
    layout->addWidget(
        _summaryRow(documentAmountLabel(u"Crédito"_s), amount(u"Credito_Total"_s), false, u"Credito_Total"_s));
    layout->addWidget(_summaryRow(documentAmountLabel(u"Impostos"_s), amount(u"IVA_Total"_s), false, u"IVA_Total"_s));
    layout->addWidget(rule(false));
    // The only row in bold, set apart by the rule above it.
    layout->addWidget(_summaryRow(documentAmountLabel(u"Total"_s), amount(u"Total"_s), true, u"Total"_s));
    return box;
}

// ---------------------------------------------------------------- departure, delivery, map

QWidget *VlDocumentFormDialog::_addressesTab()
{
    // The editable counterpart of _deliverySummaryReadonly(): both use the same six field keys, so
    // a renamed key must be changed in both.
    QPointer<VlDocumentFormState> state(_state);
    const VlDocumentFormState::Lookups &lookups = _state->lookups();
    // The action is called directly, not through DocumentsWidgets::start() as the loading and
    // saving actions of the other panels are.
    auto *now = panelButton(u"delivery-now"_s, u"AGORA"_s, 72, false, [state] {
        if (state)
            state->_setDeliveryNow();
    });
    now->setFixedHeight(30);
    now->setMinimumHeight(30);
    // Added after the button's own style, not in place of it, so the colours stay and this later
    // padding wins. The small padding leaves room for the label in a button asked to be just 72
    // wide.
    now->setStyleSheet(now->styleSheet() + u"QPushButton { padding: 0 4px; }"_s);
    // Departure passes the company's addresses as its choices; delivery passes no list and relies
    // on the default of _addressLookup().
    QWidget *content = column(
        {titleLabel(vlTr(u"Saída e entrega"_s)),
         flow({_addressLookup(u"Codigo_Morada_Carga"_s, u"Morada de saída"_s, 360, false, lookups.companyAddresses),
               _dateInput(u"Data_Carga"_s, u"Data de saída"_s, 150, false, false),
               _timeInput(u"Hora_Carga"_s, u"Hora de saída"_s)}),
         flow({_addressLookup(u"Codigo_Morada_Entrega"_s, u"Morada de entrega"_s, 360, false),
               _dateInput(u"Data_Entrega"_s, u"Data de entrega"_s, 150, false, false),
               _timeInput(u"Hora_Entrega"_s, u"Hora de entrega"_s)}),
         now});
    return _paper(u"panel-addresses"_s, content);
}

// Builds the same departure and delivery facts as plain labels, with three local helpers: describe
// turns a code into text, when joins date and time, and item draws the box.
QWidget *VlDocumentFormDialog::_deliverySummaryReadonly()
{
    // Gives one of three results: a dash for an empty field, the description of the matching
    // choice, or the code itself when the list has no such choice. An address missing from the
    // list is therefore still visible instead of looking unset.
    const auto describe = [this](const QString &key, const QList<VlLookupValue> &choices) {
        // Both sides are trimmed and lowered before comparing, so " A1 " in the field finds the
        // choice "a1".
        const QString text = _state->value(key).trimmed().toLower();
        if (text.isEmpty())
            return u"—"_s;
        // The first matching choice wins if a code occurs twice.
        for (const VlLookupValue &choice : choices)
            if (choice.code.trimmed().toLower() == text)
                return choice.description;
        return text;
    };
    // Trimming removes the joining space when one part is missing: a date alone shows without a
    // trailing space, and two empty fields give an empty text, which item then turns into a dash.
    const auto when = [this](const QString &date, const QString &time) {
        return QString(_state->value(date) + u' ' + _state->value(time)).trimmed();
    };
    const auto item = [](const QString &name, const QString &label, const QString &text, int width) {
        auto *box = new QLabel;
        box->setObjectName(name);
        box->setTextFormat(Qt::PlainText);
        box->setWordWrap(true);
        box->setMinimumHeight(36);
        // Room for two lines and the frame: a line spacing of 16 gives 46. Padding and border take
        // 10 of the extra 14.
        box->setMaximumHeight(box->fontMetrics().lineSpacing() * 2 + 14);
        box->setStyleSheet(u"QLabel { border: 1px solid #CBD5E1; border-radius: 4px; padding: 4px 8px;"
                           u" background: #F8FAFC; color: #1F2937; }"_s);
        // The full text, kept apart from the shortened one below. The room for shortening is two
        // lines of the width less 20, so 400 gives 760 pixels; the 20 covers the 18 of side
        // padding and border.
        const QString shown = text.isEmpty() ? u"—"_s : text;
        // At most two lines: what does not fit ends in an ellipsis.
        const QString elided = VlTextFit::elided(box->fontMetrics(), shown, Qt::ElideRight, 2 * (width - 20));
        box->setText(elided);
        // Carries the whole text, so what the ellipsis cuts off can still be read.
        box->setToolTip(vlPlainToolTip(shown));
        return captionedField(label, box, nullptr, width);
    };
    auto *box = column({titleLabel(vlTr(u"Saída e entrega"_s)),
                        flow({item(u"summary-departure"_s, u"Morada de saída"_s,
                                   describe(u"Codigo_Morada_Carga"_s, _state->lookups().companyAddresses), 400),
                              item(u"summary-departure-when"_s, u"Data e hora de saída"_s,
                                   when(u"Data_Carga"_s, u"Hora_Carga"_s), 210)},
                             8),
                        flow({item(u"summary-delivery"_s, u"Morada de entrega"_s,
                                   describe(u"Codigo_Morada_Entrega"_s, _state->customerAddresses()), 400),
                              item(u"summary-delivery-when"_s, u"Data e hora de entrega"_s,
                                   when(u"Data_Entrega"_s, u"Hora_Entrega"_s), 210)},
                             8)},
                       8);
    box->setObjectName(u"delivery-summary"_s);
    // On a narrower card its fields take a line each (they wrap).
    box->setMinimumWidth(narrowCard() ? 0 : 620);
    // Enough for both boxes of a row side by side: 400 and 210 with a gap of 8 make 618. Widening
    // a box by more than 2 would make the row wrap even on a wide card.
    box->setMaximumWidth(620);
    return box;
}

// Shows the map for the address chosen in the document's Morada field, not for the departure or
// delivery address of the panel beneath. Without an address text for that code, a hint takes the
// map's place.
QWidget *VlDocumentFormDialog::_mapTab()
{
    auto *area = new QWidget;
    area->setObjectName(u"map-area"_s);
    // The height is the same for the map and for the hint, so the panel does not jump when an
    // address is chosen or cleared.
    area->setFixedHeight(260);
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    // The key as it stands in the field: the table is keyed by the codes as read.
    const QString address = _state->addressMap().value(_state->value(u"Morada"_s));
    // Covers both an empty field and a code the table does not know, as either lookup gives an
    // empty text. The map widget is created only at the first real address; later builds just give
    // it the new one.
    if (!address.isEmpty()) {
        if (!_map)
            _map = new EntityGoogleMap(address);
        else
            _map->setAddress(address);
        // Adding it to this layout also moves a map kept from an earlier build out of its old
        // parent.
        layout->addWidget(_map);
        // Qt hides a widget when its parent changes, so a reused map would stay invisible without
        // this call.
        _map->show();
    } else {
        auto *hint = plainLabel(vlTr(u"Selecione uma morada com endereço para consultar o mapa."_s));
        hint->setObjectName(u"map-hint"_s);
        hint->setAlignment(Qt::AlignCenter);
        layout->addWidget(hint);
    }
    return _paper(u"panel-map"_s, column({titleLabel(vlTr(u"Mapa"_s)), area}));
}

// ---------------------------------------------------------------- seals, payments

QWidget *VlDocumentFormDialog::_lacresTab()
{
    // Lists the seals of the document under a small form for adding one.
    QPointer<VlDocumentFormState> state(_state);
    QList<QStringList> rows;
    // Eight fields for the eight columns below, in the same order. The values are shown as they
    // came, weights and measures included.
    for (const VlRow &row : _state->seals())
        rows.append(cells(row, {u"Lacres"_s, u"Peso_Liquido"_s, u"Peso_Bruto"_s, u"Altura"_s, u"Comprimento"_s,
                                u"Largura"_s, u"Data"_s, u"UserID"_s}));
    QWidget *table = textTable(u"seals-table"_s,
                               {{vlTrNoop(u"Lacre"_s), VlColumnKind::Key},
                                {vlTrNoop(u"Peso líquido"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Peso bruto"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Altura"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Comprimento"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Largura"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Data"_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"Utilizador"_s), VlColumnKind::Fixed}},
                               rows);
    // Creating counts as a write and is off on a locked document. Refreshing passes false as its
    // last argument, so the list can still be read again there, though not while the form is busy.
    QWidget *inputs = flow({_input(u"Lacre_Numero"_s, u"Número do lacre"_s, 220, {}),
                            panelButton(u"seal-create"_s, u"CRIAR"_s, 130, true,
                                        [state] {
                                            if (state)
                                                DocumentsWidgets::start(state->_saveSeal());
                                        }),
                            panelButton(
                                u"seal-refresh"_s, u"ATUALIZAR"_s, 140, false,
                                [state] {
                                    if (state)
                                        DocumentsWidgets::start(state->_loadSeals());
                                },
                                false)});
    return _paper(u"panel-seals"_s, column({titleLabel(vlTr(u"Lacres"_s)), inputs, table}));
}

// Builds the account list by hand instead of through _lookup(), with an entry for no account
// placed first.
QWidget *VlDocumentFormDialog::_paymentAccountLookup()
{
    // The empty value lets the user take back a chosen account: picking this entry stores an empty
    // text in the field.
    QList<VlValueListItem> items{{QString(), vlTr(u"Nenhuma"_s)}};
    for (const VlLookupValue &account : _state->lookups().paymentAccounts)
        items.append({account.code, account.description});
    QPointer<VlDocumentFormState> state(_state);
    // Stays an empty function while the form is busy or locked, so the list then has no way to
    // write to the state.
    VlValueList::OnChanged onChanged;
    if (!_state->busy() && !_state->locked())
        onChanged = [state](const QString &value) {
            if (state)
                state->setValue(u"Pagamento_Conta"_s, value);
        };
    // The value is trimmed so that padding in the stored code does not stop it from matching an
    // entry.
    auto *list = new VlValueList(vlTrNoop(u"Conta"_s), _state->value(u"Pagamento_Conta"_s).trimmed(), items,
                                 std::move(onChanged));
    list->setObjectName(u"lookup-Pagamento_Conta"_s);
    list->setSearchable(false);
    list->setFixedWidth(int(fit(240)));
    return list;
}

// Combines the form for a new payment with the payments already recorded. One list of methods
// feeds both the choice in the form and the descriptions in the table.
QWidget *VlDocumentFormDialog::_paymentsTab()
{
    QPointer<VlDocumentFormState> state(_state);
    const QList<VlLookupValue> &methods = _state->lookups().paymentMethods;
    auto *save = panelButton(u"payment-save"_s, u"Gravar"_s, 130, true, [state] {
        if (state)
            DocumentsWidgets::start(state->_documentAction(u"Document.Payment.Save"_s));
    });
    // Replaces the state set by panelButton() and adds one condition: no second save can be
    // started from here while a payment is pending. It must stay after the button is built.
    save->setEnabled(!_state->busy() && !_state->paymentPending() && !_state->locked());
    QWidget *inputs = flow({_lookup(u"Pagamento_Forma"_s, u"Forma de pagamento"_s, methods, 260, {}),
                            _dateInput(u"Pagamento_Data"_s, u"Data"_s, 150, false, false),
                            _input(u"Pagamento_Valor"_s, u"Valor"_s, 150, {.keyboard = Qt::ImhFormattedNumbersOnly}),
                            _paymentAccountLookup(),
                            _input(u"Pagamento_Numero_Deposito"_s, u"N.º depósito / referência"_s, 250, {}), save});
    QList<QStringList> rows;
    for (const VlRow &row : _state->payments()) {
        // Lowered here and on the method's side below, so codes that differ only in case still
        // match.
        const QString type = row.value(u"Tipo_Pagamento"_s).toLower();
        // Stands when no method has the row's code, so the payment is listed even if its type is
        // unknown.
        QString description = vlTr(u"Sem descrição"_s);
        for (const VlLookupValue &method : methods)
            if (method.code.toLower() == type) {
                description = method.description;
                break;
            }
        // The description and five fields make the six cells the table expects; a field added here
        // needs a heading below as well.
        rows.append(QStringList{description} +
                    cells(row, {u"Valor"_s, u"Banco"_s, u"Numero"_s, u"Numero_Deposito"_s, u"Data_Pagamento"_s}));
    }
    QWidget *table = textTable(u"payments-table"_s,
                               {{vlTrNoop(u"Descrição"_s)},
                                {vlTrNoop(u"Valor"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Banco"_s)},
                                {vlTrNoop(u"Número"_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"N.º depósito"_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"Data"_s), VlColumnKind::Fixed}},
                               rows);
    return _paper(u"panel-payments"_s, column({titleLabel(vlTr(u"Pagamentos"_s)), inputs, table}));
}

// ---------------------------------------------------------------- files

QWidget *VlDocumentFormDialog::_filesTab()
{
    // Adding a file takes two steps: one button chooses it, another saves it. Both are writes and
    // off on a locked document, while the refresh is not.
    QPointer<VlDocumentFormState> state(_state);
    auto *choose = panelButton(u"file-choose"_s, u"ESCOLHER"_s, 160, false, [state] {
        if (state)
            DocumentsWidgets::start(state->_selectDocumentFile());
    });
    choose->setIcon(vlLineIcon(u"paperclip"_s, QColor(0x0F, 0x76, 0x6E)));
    // Despite its name it does not centre: it puts 16 pixels above the button, the place a caption
    // takes over the inputs beside it.
    const auto centred = [](QWidget *button) {
        // Level with the inputs' boxes, under their captions.
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 16, 0, 0);
        layout->addWidget(button);
        return box;
    };
    // Name and type are read-only, so the user types nothing but the description.
    QWidget *inputs = flow({centred(choose), _input(u"Ficheiro_Nome"_s, u"Nome do ficheiro"_s, 260, {.readOnly = true}),
                            _input(u"Ficheiro_Tipo"_s, u"Tipo"_s, 190, {.readOnly = true}),
                            _input(u"Ficheiro_Descricao"_s, u"Descrição"_s, 360, {}),
                            centred(panelButton(u"file-add"_s, u"ADICIONAR"_s, 130, true,
                                                [state] {
                                                    if (state)
                                                        DocumentsWidgets::start(state->_saveDocumentFile());
                                                })),
                            centred(panelButton(
                                u"file-refresh"_s, u"ATUALIZAR"_s, 140, false,
                                [state] {
                                    if (state)
                                        DocumentsWidgets::start(state->_loadDocumentFiles());
                                },
                                false))});
    QList<QStringList> rows;
    // Cells are passed on unformatted, so the size appears exactly as the row gives it.
    for (const VlRow &row : _state->files())
        rows.append(cells(row, {u"Nome_Ficheiro"_s, u"Descricao"_s, u"Tipo_Ficheiro"_s, u"Tamanho_Ficheiro"_s,
                                u"Data"_s, u"UserID"_s}));
    QWidget *table = textTable(u"files-table"_s,
                               {{vlTrNoop(u"Nome"_s)},
                                {vlTrNoop(u"Descrição"_s)},
                                {vlTrNoop(u"Tipo"_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"Tamanho"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Data"_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"Utilizador"_s), VlColumnKind::Fixed}},
                               rows);
    return _paper(u"panel-files"_s, column({titleLabel(vlTr(u"Ficheiros do documento"_s)), inputs, table}));
}

// ---------------------------------------------------------------- commands

QWidget *VlDocumentFormDialog::_commandsTab()
{
    // Gathers the actions on the whole document. The fields hold a command's settings, and the
    // buttons hand over only the action's name and a title.
    QPointer<VlDocumentFormState> state(_state);
    const VlDocumentFormState::Lookups &lookups = _state->lookups();
    // Makes a button for one action. It is used only while this panel is being built; what the
    // button keeps for later is the guarded state and its own copies of the action and title.
    const auto command = [this, state](const QString &name, const QString &label, const QString &action,
                                       const QString &title, int width) {
        // The lock is applied by action, not by button: changesDocument() decides whether this one
        // counts as a write. A new command therefore needs the right answer there to be disabled
        // on a locked document.
        return panelButton(
            name, label, width, false,
            [state, action, title] {
                // The click goes through _confirmCommand() instead of running the action directly.
                // Copying lines passes an empty title; the other commands pass their own.
                if (state)
                    DocumentsWidgets::start(state->_confirmCommand(action, title));
            },
            VlDocumentFormState::changesDocument(action));
    };
    const auto section = [](const QString &text) {
        auto *label = plainLabel(vlTr(text));
        label->setStyleSheet(u"font-weight: 600; color: #0F172A;"_s);
        return label;
    };
    // A hint chooses the on-screen keyboard; it does not check what is typed on a physical one.
    const Qt::InputMethodHints decimal = Qt::ImhFormattedNumbersOnly;
    // Buttons given a width of 0 take the size of their label, which lets long translations fit;
    // only the copying of lines asks for a minimum of 160.
    QWidget *content = column(
        {section(u"Copiar linhas"_s),
         flow({_lookup(u"ComandoTipoDocumentoCopiar"_s, u"Tipo de documento de origem"_s, lookups.documentTypes, 260,
                       {}),
               _input(u"ComandoSerieCopiar"_s, u"Série"_s, 110, {}),
               _input(u"ComandoNumeroCopiar"_s, u"N.º documento"_s, 150, {.keyboard = Qt::ImhDigitsOnly}),
               _input(u"ComandoMotivoCopiar"_s, u"Motivo"_s, 300, {}),
               command(u"command-copy-lines"_s, u"Copiar linhas"_s, u"Document.Line.Copy"_s, QString(), 160)}),
         rule(false), section(u"Desconto final"_s),
         flow({_input(u"ComandoDesconto"_s, u"Percentagem"_s, 160, {.keyboard = decimal}),
               _input(u"ComandoValorDesconto"_s, u"Valor"_s, 160, {.keyboard = decimal}),
               command(u"command-discount"_s, u"Aplicar desconto"_s, u"Document.Discount.Save"_s, u"Aplicar desconto"_s,
                       0)}),
         rule(false), section(u"Outros"_s),
         flow({command(u"command-delete-lines"_s, u"Eliminar linhas"_s, u"Document.Lines.Delete"_s,
                       u"Eliminar todas as linhas"_s, 0)}),
         rule(false), section(u"Mover / copiar"_s),
         flow({_lookup(u"ComandoEntidadeDestino"_s, u"Entidade de destino"_s, lookups.destinations, 360, {}),
               command(u"command-move"_s, u"Mover"_s, u"Document.Move"_s, u"Mover documento"_s, 0),
               command(u"command-copy"_s, u"Copiar"_s, u"Document.Copy"_s, u"Copiar documento"_s, 0),
               command(u"command-duplicate"_s, u"Duplicar"_s, u"Document.Duplicate"_s, u"Duplicar documento"_s, 0)})});
    return _paper(u"panel-commands"_s, content);
}

// ---------------------------------------------------------------- instalments, DANFE

QWidget *VlDocumentFormDialog::_duplicataTab()
{
    // The upper half holds the settings for generating instalments, the lower half the instalments
    // the state already has.
    QPointer<VlDocumentFormState> state(_state);
    const Qt::InputMethodHints digits = Qt::ImhDigitsOnly;
    QWidget *inputs = flow({_dateInput(u"Duplicata_Inicio"_s, u"Data início"_s, 150, false, false),
                            _input(u"Duplicata_Quantidade"_s, u"Quantidade"_s, 120, {.keyboard = digits}),
                            _input(u"Duplicata_Espacamento"_s, u"Espaçamento dias"_s, 150, {.keyboard = digits}),
                            _input(u"Duplicata_Protesto"_s, u"Protesto dias"_s, 130, {.keyboard = digits}),
                            _input(u"Duplicata_Valor"_s, u"Valor"_s, 150, {.keyboard = Qt::ImhFormattedNumbersOnly}),
                            _input(u"Duplicata_Emissao"_s, u"Local emissão"_s, 240, {}),
                            panelButton(u"duplicate-create"_s, u"GERAR"_s, 120, true, [state] {
                                if (state)
                                    DocumentsWidgets::start(state->_createDuplicate());
                            })});
    QList<QStringList> rows;
    const VlRows &duplicates = _state->duplicates();
    // An empty list is shown as one row of text and dashes. It needs all six cells, one for each
    // column, just like a real row.
    if (duplicates.isEmpty())
        rows.append({vlTr(u"Sem duplicatas"_s), u"—"_s, u"—"_s, u"—"_s, u"—"_s, u"—"_s});
    // The number and the due date are each looked up under several field names, since rows may
    // name them differently. The day shows a dash only if the field is absent; one that is present
    // but empty stays blank.
    for (const VlRow &row : duplicates)
        rows.append({vlFirstText(row, {u"Sequencia"_s, u"Duplicata"_s, u"Numero_Duplicata"_s, u"Numero"_s}),
                     V::displayNumber(row.value(u"Valor"_s), 2),
                     vlFirstText(row, {u"Data_Vencimento"_s, u"Vencimento"_s, u"Data"_s}),
                     row.value(u"Data_Protesto"_s), row.contains(u"Dia"_s) ? row.value(u"Dia"_s) : u"—"_s,
                     row.value(u"Data"_s)});
    // The order here must follow the cells appended above. The "#" is a sign and not a word, so it
    // is not marked for translation.
    QWidget *table = textTable(u"duplicates-table"_s,
                               {{u"#"_s, VlColumnKind::Key},
                                {vlTrNoop(u"Valor"_s), VlColumnKind::Amount},
                                {vlTrNoop(u"Venc."_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"Prot."_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"Dia"_s), VlColumnKind::Fixed},
                                {vlTrNoop(u"Data"_s), VlColumnKind::Fixed}},
                               rows);
    auto *subtitle = plainLabel(vlTr(u"Parcelas"_s));
    subtitle->setStyleSheet(u"font-weight: 600; color: #0F172A;"_s);
    return _paper(u"panel-duplicates"_s, column({titleLabel(vlTr(u"Gerar duplicata"_s)), inputs, subtitle, table}));
}

// Holds fields only: no button here sends or saves anything.
QWidget *VlDocumentFormDialog::_danfeTab()
{
    const VlDocumentFormState::Lookups &lookups = _state->lookups();
    // One hint for date and time together, shared by the fields that take either, so the same
    // keyboard serves them all.
    const Qt::InputMethodHints when = Qt::ImhDate | Qt::ImhTime;
    QWidget *content =
        flow({_lookup(u"Natureza"_s, u"Natureza operação"_s, lookups.operationNatures, 320, {}),
              _input(u"Data_Saida_Entrada"_s, u"Data saída/entrada"_s, 170, {.keyboard = when}),
              _input(u"Hora_Saida_Entrada"_s, u"Hora saída/entrada"_s, 160, {.keyboard = when}),
              _lookup(u"Formato_Danfe"_s, u"Formato DANFE"_s, lookups.danfeFormats, 200, {}),
              _lookup(u"Ambiente"_s, u"Ambiente"_s, lookups.danfeEnvironments, 180, {}),
              _lookup(u"Finalidade"_s, u"Finalidade"_s, lookups.danfePurposes, 180, {}),
              _input(u"Tipo_Emissao"_s, u"Tipo emissão"_s, 160, {}), _input(u"Versao"_s, u"Versão"_s, 130, {}),
              _input(u"Motivo"_s, u"Motivo"_s, 260, {}),
              _input(u"Data_Protesto"_s, u"Data protesto"_s, 150, {.keyboard = when}),
              _input(u"Adicional_Fisco"_s, u"Informação adicional ao fisco"_s, 760, {.maxLines = 3}),
              _input(u"Adicional_Contribuinte"_s, u"Informação adicional ao contribuinte"_s, 760, {.maxLines = 3})});
    return _paper(u"panel-danfe"_s, content);
}

// ---------------------------------------------------------------- data, transport, volumes

QWidget *VlDocumentFormDialog::_dadosTab()
{
    // Fields of the delivery terms, then the two warehouses, then the remarks over the full width.
    const VlDocumentFormState::Lookups &lookups = _state->lookups();
    // Collected in a list first because the reason for a correction is added only in some cases.
    QList<QWidget *> first{_lookup(u"CODENT"_s, u"Condição de entrega"_s, lookups.deliveryConditions, 260, {}),
                           _lookup(u"NATTRA"_s, u"Natureza da transação"_s, lookups.transactionNatures, 340, {}),
                           _lookup(u"Via"_s, u"Modo de transporte"_s, lookups.transportModes, 300, {})};
    // Hidden, the reason keeps its value and is still sent.
    if (_state->_showAeat())
        first.append(
            _lookup(u"AEATTipoFactura"_s, u"Motivo da retificação (AEAT)"_s, lookups.aeatInvoiceTypes, 340, {}));
    // A plain row instead of flow(): the two warehouses stay side by side and never wrap, and
    // their equal stretch gives each half the width. Both choose from the same list.
    auto *warehouses = new QWidget;
    auto *pair = new QHBoxLayout(warehouses);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(12);
    pair->addWidget(_lookup(u"Armazem_Saida"_s, u"Armazém de saída"_s, lookups.warehouses, kFullWidth, {}), 1);
    pair->addWidget(_lookup(u"Armazem_Entrada"_s, u"Armazém de entrada"_s, lookups.warehouses, kFullWidth, {}), 1);
    QWidget *content = column({flow(first), titleLabel(vlTr(u"Armazéns"_s)), warehouses,
                               _input(u"Observacoes"_s, u"Observações"_s, kFullWidth, {.maxLines = 4})});
    return _paper(u"panel-data"_s, content);
}

QWidget *VlDocumentFormDialog::_transportTab()
{
    // Described as written: these four are the server's own codes.
    const QList<VlLookupValue> freight{{u"9"_s, u"Sem frete"_s},
                                       {u"0"_s, u"Por conta do emitente"_s},
                                       {u"1"_s, u"Por conta do destinatario/remetente"_s},
                                       {u"2"_s, u"Por conta de terceiros"_s}};
    // The freight choices are the fixed list above; everything else here is free text. Captions
    // and keys can differ, as with "Chave" shown as "Placa": the key names the value in the state,
    // so only the caption may be reworded freely.
    QWidget *content = flow(
        {_lookup(u"Modalidade_Frete"_s, u"Modalidade do frete"_s, freight, 320, {}),
         _input(u"Estado_Expedicao"_s, u"Estado expedição"_s, 190, {}),
         _input(u"Estado_Transportador"_s, u"Estado transportador"_s, 190, {}),
         _input(u"Estado_Viatura"_s, u"Estado viatura"_s, 190, {}), _input(u"Expedicao"_s, u"Expedição"_s, 190, {}),
         _input(u"Nome_Expeditor"_s, u"Expeditor"_s, 360, {}), _input(u"Chave"_s, u"Placa"_s, 150, {}),
         _input(u"Chave_Relacionada"_s, u"Atrelado"_s, 150, {}), _input(u"Vagao"_s, u"Vagão"_s, 150, {}),
         _input(u"Balsa"_s, u"Balsa"_s, 150, {}), _input(u"Navio"_s, u"Navio"_s, 180, {})});
    return _paper(u"panel-transport"_s, content);
}

QWidget *VlDocumentFormDialog::_volumesTab()
{
    // Weights and the number of volumes get the numeric keyboard; numbering, kind and brand are
    // ordinary text. The weights here are the document's own, apart from those in the seal rows,
    // which happen to use the same names.
    const Qt::InputMethodHints decimal = Qt::ImhFormattedNumbersOnly;
    QWidget *content = flow({_input(u"Peso_Liquido"_s, u"Peso líquido"_s, 150, {.keyboard = decimal}),
                             _input(u"Peso_Bruto"_s, u"Peso bruto"_s, 150, {.keyboard = decimal}),
                             _input(u"Volumes"_s, u"Volumes"_s, 130, {.keyboard = decimal}),
                             _input(u"Numeracao_Volumes"_s, u"Número volumes"_s, 220, {}),
                             _input(u"Especie"_s, u"Espécies"_s, 300, {}), _input(u"Marca"_s, u"Marca"_s, 300, {})});
    return _paper(u"panel-volumes"_s, content);
}

// ---------------------------------------------------------------- taxes, import/export

QWidget *VlDocumentFormDialog::_taxTable(bool internal, const QString &title)
{
    // Builds one of the two tax tables. _taxesTab() calls it once for each kind, and both calls go
    // through the same rows.
    QList<QStringList> rows;
    for (const VlRow &row : _state->taxRows()) {
        // Each row passes this test for exactly one value of internal, so it appears in one table
        // and never in both.
        if (V::flag(row.value(u"Interno"_s).trimmed()) != internal)
            continue;
        // The fallback depends on whether the field exists, not on whether it holds text: an empty
        // description is shown empty.
        const QString name = row.contains(u"Descricao"_s) ? row.value(u"Descricao"_s) : row.value(u"Impostos"_s);
        // Without a rounded value of its own, the row's plain value is used and merely shown with
        // fewer decimals: 12.5 then fills both columns, with four decimals in one and two in the
        // other.
        const QString rounded =
            row.contains(u"Valor_Arredondado"_s) ? row.value(u"Valor_Arredondado"_s) : row.value(u"Valor"_s);
        rows.append({name, V::displayNumber(row.value(u"Incidencia"_s), 3), V::displayNumber(row.value(u"Taxa"_s), 2),
                     row.value(u"Lei"_s), V::displayNumber(row.value(u"Valor"_s), 4), V::displayNumber(rounded, 2)});
    }
    // The root of three object names: the panel, its table with "-table" and its note with
    // "-empty".
    const QString name = internal ? u"taxes-internal"_s : u"taxes-external"_s;
    QList<QWidget *> items{titleLabel(vlTr(title)), textTable(name + u"-table"_s,
                                                              {{vlTrNoop(u"Imposto"_s)},
                                                               {vlTrNoop(u"Incidência"_s), VlColumnKind::Amount},
                                                               {vlTrNoop(u"Taxa %"_s), VlColumnKind::Amount},
                                                               {vlTrNoop(u"Lei"_s), VlColumnKind::Fixed},
                                                               {vlTrNoop(u"Valor"_s), VlColumnKind::Amount},
                                                               {vlTrNoop(u"Valor Arred."_s), VlColumnKind::Amount}},
                                                              rows)};
    // The test looks at all tax rows, not just those of this table, because the note speaks of the
    // whole document. With external taxes only, the internal table is empty but has no note. After
    // a failed query the note is left out, as it would claim there are no taxes when that is not
    // known.
    if (_state->taxRows().isEmpty() && !_state->sectionErrors().contains(u"Document.Tax.Query"_s))
        items.append(note(name + u"-empty"_s, vlTr(u"Sem impostos registados neste documento."_s)));
    return _paper(name, column(items));
}

QWidget *VlDocumentFormDialog::_taxesTab()
{
    // Each table already has its own card, so they are stacked in a bare column and not wrapped in
    // another card.
    auto *box = column(
        {_taxTable(false, u"Impostos externos"_s), _taxTable(true, u"Impostos internos / retenções / outros"_s)}, 18);
    // Set here because the name would otherwise come from _paper(), which this panel does not use
    // for its outer box.
    box->setObjectName(u"panel-taxes"_s);
    return box;
}

// A read-only list of the import records; its one action is to load them again.
QWidget *VlDocumentFormDialog::_impExpTab()
{
    QPointer<VlDocumentFormState> state(_state);
    // panelButton() turns the button off while the form is busy, even for a reading action, so it
    // is enabled again below, after it has been built.
    auto *refresh = panelButton(
        u"imports-refresh"_s, u"ATUALIZAR"_s, 140, false,
        [state] {
            if (state)
                DocumentsWidgets::start(state->_loadImports());
        },
        false);
    // Reading again is harmless while the form is busy.
    refresh->setEnabled(true);
    QList<QStringList> rows;
    // Five fields for the five columns, in the same order, with the customs value shown as it
    // came.
    for (const VlRow &row : _state->imports())
        rows.append(
            cells(row, {u"DI"_s, u"DI_Data"_s, u"Data_Desembaraco"_s, u"Estado_Desembaraco"_s, u"Valor_Aduaneiro"_s}));
    QList<QWidget *> items{titleLabel(vlTr(u"Registos de importação/exportação"_s)), refresh,
                           textTable(u"imports-table"_s,
                                     {{vlTrNoop(u"DI"_s), VlColumnKind::Key},
                                      {vlTrNoop(u"Data DI"_s), VlColumnKind::Fixed},
                                      {vlTrNoop(u"Desembaraço"_s), VlColumnKind::Fixed},
                                      {vlTrNoop(u"Estado"_s), VlColumnKind::Fixed},
                                      {vlTrNoop(u"Valor aduaneiro"_s), VlColumnKind::Amount}},
                                     rows)};
    // As with the taxes, an empty list is reported as such only if the query did not fail.
    if (_state->imports().isEmpty() && !_state->sectionErrors().contains(u"Document.Import.Query"_s))
        items.append(note(u"imports-empty"_s, vlTr(u"Sem registos de importação neste documento."_s)));
    return _paper(u"panel-imports"_s, column(items));
}
