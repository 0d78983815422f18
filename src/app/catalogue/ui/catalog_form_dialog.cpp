/*
 * Builds the article form's controls once, in the constructor, and from then on only refreshes
 * them from a CatalogFormDialogState. An edit travels from a control's signal into the state, the
 * state's signals queue a render, and the render writes the state's values back into the controls.
 * The builder functions register controls in hashes by field key, and render walks those hashes,
 * so the key ties together a control, its error label, its list and its value. Writing back must
 * not look like an edit, which is why signals are chosen or blocked with care. Separately from
 * this, a resize decides whether the panels stand in one or two columns.
 */
#include "catalogue/ui/catalog_form_dialog.h"

#include "catalogue/catalog_validation.h"
#include "catalogue/ui/catalog_account_panel.h"
#include "catalogue/ui/catalog_prices_panel.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/colours/ui/system_color_picker_dialog.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_outside_field.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValidator>

using namespace Qt::StringLiterals;
using List = CatalogFormDialogState::List;

namespace {

// Shared by the current tab's button, the band under the tab row and the save button, so the three
// change together.
const QColor kTabColour(0x1E, 0x63, 0xB5);

// The keystroke limits of a numeric field: a text that would leave more digits, decimals or a
// sign than the field takes is refused and the field keeps its text.
class CatalogKeystrokeValidator : public QValidator
{
public:
    // The state is borrowed, not owned: it must stay alive as long as the field can still be typed
    // into.
    CatalogKeystrokeValidator(QString key, const CatalogFormDialogState *state, QObject *parent)
        : QValidator(parent), _key(std::move(key)), _state(state)
    {}
    State validate(QString &input, int &) const override
    {
        // Looked up on each call and not kept, because the limits depend on whether the article is
        // new, and that can change while the form stays open.
        const auto limits = catalogNumericSpec(_key, _state->isNew());
        if (!limits)
            return Acceptable;
        // The text passes only if the keystroke rule hands it back unchanged. Intermediate is
        // never returned, so a half-typed number the rule leaves alone counts as acceptable, and
        // an Invalid answer makes the line edit drop the keystroke.
        return catalogKeystroke(_key, *limits, QString(), input) == input ? Acceptable : Invalid;
    }

private:
    QString _key;
    const CatalogFormDialogState *_state;
};

// The measuring-unit fields. _lookupOptions treats the code "0" as no choice for these four keys,
// both in the field's text and in its list.
bool unitKey(const QString &key)
{
    return key == u"Unidade"_s || key == u"Area_Unidade"_s || key == u"Peso_Unidade"_s || key == u"Volume_Unidade"_s;
}

// Keys for which the spelling held in the state wins over the spelling in the list when the two
// differ only in case; see _lookupOptions.
bool caseKept(const QString &key)
{
    return unitKey(key) || key == u"Centro_Custo"_s || key == u"Categoria_Financeira"_s || key == u"Pais_Fabricacao"_s;
}

// A required field's caption: its label in the interface language, then " *".
QLabel *caption(const QString &label, bool required = false)
{
    auto *text = new QLabel;
    text->setTextFormat(Qt::PlainText);
    // The label's text is set only inside this callback, so the required mark is added again
    // together with the translated text.
    vlRetranslate(
        text, [text, label, required] { text->setText(vlLabelOn(text, label) + (required ? u" *"_s : QString())); });
    text->setStyleSheet(u"color: #455a64; font-size: 11px;"_s);
    return text;
}

QWidget *column(QWidget *top, QWidget *bottom, int width)
{
    // The box takes over both widgets through its layout. _input later reaches that layout through
    // box->layout() to put the error and the hint underneath, so the box must keep a layout of its
    // own.
    auto *box = new QWidget;
    box->setFixedWidth(width);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(top);
    layout->addWidget(bottom);
    return box;
}

// The whole numbers 0 to 99 of the order list.
QList<VlValueListItem> orderItems()
{
    QList<VlValueListItem> items;
    // Code and label are the same number. The upper end has to agree with the 0 to 99 check in
    // render, which picks the shown entry from this list.
    for (int i = 0; i < 100; ++i)
        items.append({QString::number(i), QString::number(i)});
    return items;
}

} // namespace

CatalogFormDialog::CatalogFormDialog(CatalogFormInputs inputs, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"catalog-form"_s);
    // Both callbacks are copied before inputs is moved into the state, because the prices and
    // account panels need them further down. Reading them from inputs after the move would give
    // unspecified contents.
    auto execute = inputs.execute;
    auto write = inputs.write;
    // Must exist before the pages are built: the field builders read their first values from the
    // state and connect their edits to it.
    _state = new CatalogFormDialogState(std::move(inputs), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *tabRow = new QHBoxLayout;
    tabRow->setSpacing(4);
    const QList<std::pair<int, QString>> tabs{{CatalogFormDialogState::Ficha, vlTrNoop(u"Ficha"_s)},
                                              {CatalogFormDialogState::Complemento, vlTrNoop(u"Complemento"_s)},
                                              {CatalogFormDialogState::Precos, vlTrNoop(u"Preços"_s)},
                                              {CatalogFormDialogState::ContaCorrente, vlTrNoop(u"C/C"_s)}};
    for (const auto &tab : tabs) {
        // Copies: clang before 16 cannot capture a structured binding.
        const int index = tab.first;
        const QString label = tab.second;
        auto *button = new QPushButton;
        button->setObjectName(u"catalog-tab-%1"_s.arg(index));
        button->setFixedHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        vlRetranslate(button, [button, label] { button->setText(vlTr(label)); });
        // A tap only tells the state. The page and the button colours change when render reads
        // currentTab, so a tab the state does not switch to is not shown either.
        connect(button, &QPushButton::clicked, this, [this, index] { (void)_state->_selectCatalogTab(index); });
        tabRow->addWidget(button);
        _tabButtons.insert(index, button);
    }
    layout->addLayout(tabRow);
    auto *band = new QFrame;
    band->setFixedHeight(4);
    band->setStyleSheet(u"background: %1;"_s.arg(kTabColour.name()));
    layout->addWidget(band);

    _tabs = new QStackedWidget;
    // Maps the state's tab number to the page's index in the stack, so the two numberings do not
    // have to agree.
    _tabPages.insert(CatalogFormDialogState::Ficha, _tabs->addWidget(_ficha()));
    _tabPages.insert(CatalogFormDialogState::Complemento, _tabs->addWidget(_complemento()));
    _prices = new CatalogPricesPanel(execute, write);
    _tabPages.insert(CatalogFormDialogState::Precos, _tabs->addWidget(_prices));
    // The last use of execute, so it can be moved here; the prices panel above had to get a copy.
    _account = new CatalogCurrentAccountPanel(std::move(execute));
    _tabPages.insert(CatalogFormDialogState::ContaCorrente, _tabs->addWidget(_account));
    auto *section = new QFrame;
    section->setObjectName(u"catalog-section"_s);
    section->setStyleSheet(u"QFrame#catalog-section { border: 1px solid #cfd8dc; background: #f4f7fb; }"_s);
    auto *sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(12, 12, 12, 12);
    sectionLayout->addWidget(_tabs);
    // The workspace's body scrolls: the form takes the height of its fields.
    layout->addWidget(section);

    _savedMark = new QLabel;
    _savedMark->setObjectName(u"catalog-saved-mark"_s);
    _savedMark->setStyleSheet(u"color: #2e7d32; font-weight: bold;"_s);
    _savedMark->setTextFormat(Qt::PlainText);
    layout->addWidget(_savedMark);
    _message = new QLabel;
    _message->setObjectName(u"catalog-message"_s);
    _message->setStyleSheet(u"color: #c62828;"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    layout->addWidget(_message);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 10, 0, 4);
    buttons->addStretch(1);
    _back = new QPushButton;
    _back->setObjectName(u"catalog-back"_s);
    _back->setProperty("secondary", true);
    _back->setMinimumSize(140, 40);
    vlRetranslate(_back, [this] { _back->setText(vlLabelOn(_back, u"VOLTAR"_s)); });
    connect(_back, &QPushButton::clicked, this, [this] { vlDetach(_state->leave()); });
    // The state keeps this callback, so it holds the form weakly: with the form gone the answer is
    // false. The capture lives in the lambda object and not in the coroutine's frame, and it is
    // read only before the co_await.
    _state->askLeaveUnsaved = [self = QPointer<CatalogFormDialog>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = vlAskLeaveUnsaved(self, u"catalog"_s);
        co_return co_await std::move(asking);
    };
    buttons->addWidget(_back);
    _save = new QPushButton;
    _save->setObjectName(u"catalog-save"_s);
    _save->setMinimumSize(140, 40);
    _save->setStyleSheet(u"QPushButton { background: %1; color: white; border-radius: 6px; }"
                         u"QPushButton:disabled { background: #90a4ae; }"_s.arg(kTabColour.name()));
    vlRetranslate(_save, [this] { _save->setText(vlTr(u"SALVAR"_s)); });
    connect(_save, &QPushButton::clicked, this, [this] { (void)_state->_save(); });
    buttons->addWidget(_save);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Connected before startLookups, so that changes the lookups cause in the state reach the
    // controls. Both signals only queue a render; neither rebuilds a control on the spot.
    connect(_state, &CatalogFormDialogState::changed, this, &CatalogFormDialog::queueRender);
    connect(_state, &CatalogFormDialogState::textChanged, this, &CatalogFormDialog::queueRender);
    // Some texts, such as the saved mark, are translated inside render itself, so a change of
    // language has to run it again.
    vlRetranslate(this, [this] { queueRender(); });
    // Called directly and not queued, so the controls carry the state's values before the lookups
    // start.
    render();
    _state->startLookups();
}

QCoro::Task<bool> CatalogFormDialog::askLeave()
{
    return vlAskLeaveUnsaved(this, u"catalog"_s);
}

// ---------------------------------------------------------------- field builders

QWidget *CatalogFormDialog::_fichaPanel(const QList<QWidget *> &controls)
{
    auto *panel = new QFrame;
    panel->setObjectName(u"catalog-panel"_s);
    // The selector names the panel's object name, so the white background and round corners do not
    // spread to frames nested inside it.
    panel->setStyleSheet(u"QFrame#catalog-panel { background: white; border-radius: 12px; }"_s);
    auto *flow = new VlFlowLayout(panel, 10);
    flow->setContentsMargins(14, 12, 14, 14);
    for (QWidget *control : controls)
        flow->addWidget(control);
    return panel;
}

// Builds a column of caption, line edit, hidden error label and optional hint, and registers the
// edit and the error under the key. From then on render refreshes both; the width holds for the
// whole column, so a long error wraps instead of widening the field.
QWidget *CatalogFormDialog::_input(const QString &key, const QString &label, int width, bool readOnly, bool required,
                                   const QString &hint)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(u"catalog-field-"_s + key);
    edit->setReadOnly(readOnly);
    vlSetOutsideText(edit, _state->text(key));
    edit->setProperty("required", required);
    // Kept as a property because render sets the Complemento fields' read-only state anew each
    // time and must tell a field that is locked for good from one locked only while the section
    // cannot be saved.
    edit->setProperty("alwaysReadOnly", readOnly);
    // A figure the server works out is read, not typed: it takes no focus either.
    if (readOnly)
        edit->setFocusPolicy(Qt::NoFocus);
    // Whether the field gets a validator at all is settled here, once; the limits inside the
    // validator are still looked up at each keystroke.
    if (catalogNumericSpec(key, _state->isNew())) {
        edit->setValidator(new CatalogKeystrokeValidator(key, _state, edit));
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }
    if (key == u"Imagem"_s)
        edit->setMaxLength(1000);
    // textEdited fires only for the user's own edits. With textChanged, the text that render
    // writes would come back as an edit and queue the next render.
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) { _state->setText(key, text); });
    // Both pages share this hash, so a key may be used for one line edit only: a second insert
    // would replace the first, and render would no longer refresh the earlier control.
    _lines.insert(key, edit);
    auto *box = column(caption(label, required), edit, width);
    auto *error = new QLabel;
    error->setObjectName(u"catalog-error-"_s + key);
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(u"color: #c62828; font-size: 10px;"_s);
    error->hide();
    box->layout()->addWidget(error);
    _errors.insert(key, error);
    if (!hint.isEmpty()) {
        auto *note = new QLabel(hint);
        note->setTextFormat(Qt::PlainText);
        note->setStyleSheet(u"color: #78909c; font-size: 10px;"_s);
        box->layout()->addWidget(note);
    }
    return box;
}

QWidget *CatalogFormDialog::_lookup(const QString &key, const QString &label, List list, int width, bool searchable)
{
    // Starts with no value, no items and no handler. render supplies all three on each pass,
    // taking the items from the state's list remembered under the same key in _lookupLists.
    auto *field = new VlValueList(label, std::nullopt, {}, {});
    field->setObjectName(u"catalog-lookup-"_s + key);
    field->setSearchable(searchable);
    field->setFixedWidth(width);
    _lookups.insert(key, field);
    _lookupLists.insert(key, list);
    return field;
}

QWidget *CatalogFormDialog::_check(const QString &label, const QString &key, int width)
{
    auto *box = new QCheckBox;
    box->setObjectName(u"catalog-check-"_s + key);
    // The box after its label.
    box->setLayoutDirection(Qt::RightToLeft);
    QFont small = box->font();
    small.setPixelSize(13);
    box->setFont(small);
    box->setMinimumHeight(40);
    // The text is set before the width is worked out, because sizeHint depends on it, and the font
    // is already in place above. A label needing 140 with a width of 118 gives a box 140 wide.
    vlRetranslate(box, [box, label, width] {
        box->setText(vlLabelOn(box, label));
        // As wide as asked, or as its label needs in the language shown.
        box->setFixedWidth(std::max(width, box->sizeHint().width()));
    });
    // Set before toggled is connected: that signal also fires for changes made by code, so the
    // other order could report the starting value as an edit.
    box->setChecked(_state->switchOn(key));
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { _state->setSwitch(key, on); });
    _checks.insert(key, box);
    return box;
}

QWidget *CatalogFormDialog::_orderLookup()
{
    // Kept out of _lookups because its items are fixed and do not come from a list of the state;
    // render handles it on its own. An emptied choice is stored as "0", so the order is not left
    // blank from here.
    _order = new VlValueList(vlTrNoop(u"Ordem"_s), u"0"_s, orderItems(), [this](const QString &value) {
        _state->setText(u"Ordem"_s, value.isEmpty() ? u"0"_s : value);
    });
    _order->setObjectName(u"catalog-lookup-Ordem"_s);
    _order->setFixedWidth(120);
    return _order;
}

QWidget *CatalogFormDialog::_colorField(int width)
{
    auto *row = new QWidget;
    row->setFixedWidth(width);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _colorButton = new QPushButton;
    _colorButton->setObjectName(u"catalog-color-picker"_s);
    _colorButton->setFixedSize(58, 48);
    // The returned task is dropped: the picker runs on by itself and _pickColor checks whether the
    // form still exists when it ends.
    connect(_colorButton, &QPushButton::clicked, this, [this] { (void)_pickColor(); });
    layout->addWidget(_colorButton, 0, Qt::AlignBottom);
    // Always typed into, even while the Extended section cannot be saved.
    auto *edit = new QLineEdit(_state->text(u"Cor"_s));
    edit->setObjectName(u"catalog-field-Cor"_s);
    connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) { _state->setText(u"Cor"_s, text); });
    // Registered like the other line edits, so render keeps it in step with a picked colour, but
    // without an error label.
    _lines.insert(u"Cor"_s, edit);
    // The 66 is the button's width of 58 plus the spacing of 8. With a row of 260 the text column
    // gets 194.
    layout->addWidget(column(caption(vlTrNoop(u"Cor"_s)), edit, width - 66), 1);
    return row;
}

QWidget *CatalogFormDialog::_note(QWidget *field, const QString &note)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(field);
    // Written as the shop writes it: not translated.
    auto *text = new QLabel(note);
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(u"color: #78909c; font-size: 10px;"_s);
    layout->addWidget(text, 0, Qt::AlignBottom);
    return row;
}

// ---------------------------------------------------------------- sections

QWidget *CatalogFormDialog::_ficha()
{
    auto *page = new QWidget;
    _fichaGrid = new QGridLayout(page);
    _fichaGrid->setContentsMargins(0, 0, 0, 0);
    _fichaGrid->setSpacing(12);
    // Kept in a member because render shows or hides it by the state's brazil(). It is built
    // before the panel list so that the same pointer can be placed in the first panel.
    _taxGroup = _lookup(u"Grupo_Imposto"_s, vlTrNoop(u"Grupo Imposto"_s), List::TaxGroups);
    // The order in this list is the order on the page: placePanels works out each panel's cell
    // from its index.
    _fichaPanels = {
        _fichaPanel(
            {_input(u"Referencia"_s, vlTrNoop(u"Código"_s), 160, !_state->isNew(), true),
             _input(u"Descricao"_s, vlTrNoop(u"Descrição"_s), 400, false, true),
             _lookup(u"Categoria"_s, vlTrNoop(u"Categoria"_s), List::Categories),
             _lookup(u"Unidade"_s, vlTrNoop(u"Unidade"_s), List::Units, 200), _input(u"EAN"_s, vlTrNoop(u"EAN"_s)),
             _input(u"Preco_Venda"_s, vlTrNoop(u"Preço Venda"_s), 160), _check(vlTrNoop(u"Serviço?"_s), u"Servico"_s),
             _check(vlTrNoop(u"Activo?"_s), u"Activo"_s), _check(vlTrNoop(u"Vendedor?"_s), u"Vendedor"_s),
             _input(u"Pontos"_s, vlTrNoop(u"Pontos"_s), 120), _taxGroup,
             _lookup(u"Informacao_Adicional"_s, vlTrNoop(u"Informação Adic."_s), List::AdditionalInformation, 300,
                     false),
             _check(vlTrNoop(u"PDV?"_s), u"POS"_s), _orderLookup(), _input(u"PDV_Nome"_s, vlTrNoop(u"PDV nome"_s))}),
        _fichaPanel({_lookup(u"Codigo_Iva_Empresa"_s, vlTrNoop(u"IVA (%)"_s), List::Vat, 230),
                     _input(u"Retencao_Fonte"_s, vlTrNoop(u"Retenção na Fonte (%)"_s), 180),
                     _check(vlTrNoop(u"Porte?"_s), u"Porte"_s),
                     _lookup(u"Origem"_s, vlTrNoop(u"Origem"_s), List::Origins, 300, false),
                     _input(u"Codigo_NCM"_s, vlTrNoop(u"Código NMC/NS"_s)),
                     _lookup(u"Dado_Tributario_Entrada"_s, vlTrNoop(u"Dado Tributário Entrada"_s), List::TaxDataEntry),
                     _lookup(u"Dado_Tributario_Saida"_s, vlTrNoop(u"Dado Tributário Saída"_s), List::TaxDataExit),
                     _input(u"EAN_Pack"_s, vlTrNoop(u"EAN Pack"_s)),
                     _input(u"Excepcao_IPI"_s, vlTrNoop(u"Exceção IPI"_s)),
                     _check(vlTrNoop(u"Imposto incluído?"_s), u"Iva_Incluido"_s, 170),
                     _check(vlTrNoop(u"Fornecimento?"_s), u"Iva_Incluido_Fornecedor"_s, 150)}),
        _fichaPanel({_lookup(u"Centro_Custo"_s, vlTrNoop(u"Centro de Custo"_s), List::CostCentres, 300, false),
                     _input(u"Imagem"_s, vlTrNoop(u"Nome da imagem"_s), 300),
                     _lookup(u"Categoria_Financeira"_s, vlTrNoop(u"Categoria financeira"_s), List::FinancialCategories,
                             300, false)}),
    };
    _notes = new QPlainTextEdit;
    // Filled before textChanged is connected, so the first text is not sent to the state as an
    // edit.
    vlSetOutsideText(_notes, _state->text(u"Observacoes"_s));
    _notes->setObjectName(u"catalog-field-Observacoes"_s);
    // Room for five lines of text plus 14 for the frame and margins: at a line spacing of 16 the
    // box is 94 high.
    _notes->setFixedHeight(_notes->fontMetrics().lineSpacing() * 5 + 14);
    _notes->setMinimumWidth(420);
    // A plain text edit has no signal for user edits alone, so this one also fires when code sets
    // the text. render therefore blocks the signals while it writes the notes.
    connect(_notes, &QPlainTextEdit::textChanged, this,
            [this] { _state->setText(u"Observacoes"_s, _notes->toPlainText()); });
    auto *notes = new QWidget;
    auto *notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(caption(vlTrNoop(u"Observações"_s)));
    notesLayout->addWidget(_notes);
    auto *fourth = new QFrame;
    fourth->setObjectName(u"catalog-panel"_s);
    fourth->setStyleSheet(u"QFrame#catalog-panel { background: white; border-radius: 12px; }"_s);
    // A plain vertical layout instead of the flow layout of the other panels, so the notes take
    // the panel's full width.
    auto *fourthLayout = new QVBoxLayout(fourth);
    fourthLayout->setContentsMargins(14, 12, 14, 14);
    fourthLayout->addWidget(notes);
    _fichaPanels.append(fourth);
    return page;
}

QWidget *CatalogFormDialog::_complemento()
{
    auto *page = new QWidget;
    _complementoGrid = new QGridLayout(page);
    _complementoGrid->setContentsMargins(0, 0, 0, 0);
    _complementoGrid->setSpacing(12);
    // The keys registered so far. Comparing with them after the panels are built shows which line
    // edits this page added.
    const QStringList beforeKeys = _lines.keys();
    const QString range = u"0 ≤ x ≤ 999"_s;
    // Marks the lookup as part of this section before building it; render uses the mark to
    // withhold its change handler while the section cannot be written.
    const auto list = [this](const QString &key, const QString &label, List which, int width = 230) {
        _lookupComplemento.insert(key, true);
        return _lookup(key, label, which, width);
    };
    _complementoPanels = {
        _fichaPanel({_input(u"Preco_Ultima_Compra"_s, vlTrNoop(u"Última Compra ($/€)"_s), 180, true),
                     _input(u"Margem"_s, vlTrNoop(u"Margem (%)"_s), 140, true),
                     _input(u"Desconto_Maximo"_s, vlTrNoop(u"Máximo Desconto (%)"_s), 170),
                     _check(vlTrNoop(u"Mono?"_s), u"Mono"_s), _check(vlTrNoop(u"Estoque?"_s), u"Estoque"_s),
                     _input(u"Valor_Tara"_s, vlTrNoop(u"Valor Tara ($/€)"_s), 170),
                     _input(u"Preco_Minimo_Venda"_s, vlTrNoop(u"Mínimo Venda ($/€)"_s), 170),
                     _input(u"Preco_Maximo_Venda"_s, vlTrNoop(u"Máximo Venda ($/€)"_s), 170),
                     _input(u"Existencias"_s, vlTrNoop(u"Existências"_s), 170),
                     _input(u"Stock_Maximo"_s, vlTrNoop(u"Máximo Existências (un)"_s), 190),
                     _input(u"Ponto_Encomenda"_s, vlTrNoop(u"Ponto Encomenda (un)"_s), 190),
                     _input(u"Stock_Minimo"_s, vlTrNoop(u"Mínimo Existências (un)"_s), 190)}),
        _fichaPanel({_note(_input(u"Factor_Saida"_s, vlTrNoop(u"Factor Saída"_s), 140), u"(cada barra/garrafa têm)"_s),
                     _note(_input(u"Caixa_Saida"_s, vlTrNoop(u"Caixa Saída"_s), 140), u"(cada caixa contém)"_s),
                     _input(u"Factor_Entrada"_s, vlTrNoop(u"Factor Entrada"_s), 140, false, false, range),
                     _input(u"Caixa_Entrada"_s, vlTrNoop(u"Caixa Entrada"_s), 140, false, false, range),
                     _note(_input(u"Tara"_s, vlTrNoop(u"Tara"_s), 140), u"(em gramas)"_s),
                     _note(_input(u"Densidade"_s, vlTrNoop(u"Densidade"_s), 140), u"(cada Kg contém)"_s),
                     _colorField(260), list(u"Marca_Modelo"_s, vlTrNoop(u"Marca e Modelo"_s), List::Models, 260)}),
        _fichaPanel({_input(u"Conteudo"_s, vlTrNoop(u"Conteúdo"_s)),
                     list(u"Tipo_Produto"_s, vlTrNoop(u"Tipo Prod."_s), List::ProductTypes),
                     _input(u"Area"_s, vlFieldSource(VlField::SurfaceArea), 150),
                     list(u"Area_Unidade"_s, vlTrNoop(u"Área Unidade"_s), List::AreaUnits, 170),
                     _input(u"Altura"_s, vlTrNoop(u"Altura"_s), 130),
                     _input(u"Comprimento"_s, vlTrNoop(u"Comprimento"_s), 130),
                     _input(u"Largura"_s, vlTrNoop(u"Largura"_s), 130),
                     _input(u"Peso_Liquido"_s, vlTrNoop(u"Peso Líquido"_s), 150),
                     _input(u"Peso_Bruto"_s, vlTrNoop(u"Peso Bruto"_s), 150),
                     list(u"Peso_Unidade"_s, vlTrNoop(u"Peso Unidade"_s), List::WeightUnits, 170),
                     _input(u"Volume"_s, vlTrNoop(u"Volume"_s), 150),
                     list(u"Volume_Unidade"_s, vlTrNoop(u"Volume Unidade"_s), List::VolumeUnits, 170)}),
        _fichaPanel({list(u"Pais_Fabricacao"_s, vlTrNoop(u"País de Fabricação"_s), List::Countries, 260),
                     _input(u"Fabricante"_s, vlTrNoop(u"Fabricante"_s)),
                     _input(u"Distribuidor"_s, vlTrNoop(u"Distribuidor"_s)),
                     _input(u"Prateleira"_s, vlTrNoop(u"Prateleira"_s)), _input(u"CEST"_s, vlTrNoop(u"CEST"_s))}),
    };
    // Collects the line edits that render locks while the section cannot be written. Cor is left
    // out, so it stays open for typing, and the Ficha fields are skipped because their keys were
    // there before.
    for (auto it = _lines.cbegin(); it != _lines.cend(); ++it)
        if (!beforeKeys.contains(it.key()) && it.key() != u"Cor"_s)
            _complementoInputs.append(it.value());
    return page;
}

// The panels get their grid cells only through this event, which Qt also delivers before a widget
// is first shown.
void CatalogFormDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePanels();
}

void CatalogFormDialog::placePanels()
{
    // Two panels side by side from 980 points of width on, else one under the other.
    const int columns = width() - 24 >= 980 ? 2 : 1;
    // Most resizes do not cross the limit and stop here. _columns starts at 0, which is neither 1
    // nor 2, so the first call goes on and places the panels.
    if (columns == _columns)
        return;
    _columns = columns;
    for (const auto &[grid, panels] :
         {std::pair{_fichaGrid, &_fichaPanels}, std::pair{_complementoGrid, &_complementoPanels}})
        for (int i = 0; i < panels->size(); ++i) {
            // Taken out of its old cell before it gets a new one. On the first call the panel is
            // in no cell yet and this does nothing.
            grid->removeWidget(panels->at(i));
            // Row and column follow from the index: with two columns panel 3 lands in row 1,
            // column 1; with one column it lands in row 3, column 0.
            grid->addWidget(panels->at(i), i / columns, i % columns, Qt::AlignTop);
        }
    for (QGridLayout *grid : {_fichaGrid, _complementoGrid}) {
        grid->setColumnStretch(0, 1);
        // With one column the second one is empty, and a stretch left on it would still claim half
        // of the width.
        grid->setColumnStretch(1, columns == 2 ? 1 : 0);
        grid->setRowStretch(grid->rowCount(), 1);
        // A page not shown still counts in the tabs' least width, and tells nobody when it
        // changes: it is asked again, so that a form narrowed on another tab narrows whole.
        grid->invalidate();
        // Goes up from the page to just below the stack, so that no widget in between keeps an old
        // size hint; the stack itself follows after the loop.
        for (QWidget *page = grid->parentWidget(); page && page != _tabs; page = page->parentWidget())
            page->updateGeometry();
    }
    _tabs->updateGeometry();
}

// ---------------------------------------------------------------- colour

QColor CatalogFormDialog::_selectedColor(const QString &text)
{
    static const QRegularExpression digits(u"[0-9]+"_s);
    QList<int> runs;
    for (auto it = digits.globalMatch(text); it.hasNext() && runs.size() < 3;) {
        bool ok = false;
        // toInt fails on a run beyond the range of int, and the channel then becomes 255. The loop
        // stops after three runs, so later digits, such as an alpha value, are ignored.
        const int value = it.next().captured().toInt(&ok);
        runs.append(ok ? value : 255);
    }
    if (runs.size() < 3)
        return QColor(255, 255, 255);
    // Keeps the low eight bits and does not clamp: "rgb(30, 99, 300)" gives 30, 99 and 44, since
    // 300 - 256 is 44.
    return QColor(runs.at(0) & 0xFF, runs.at(1) & 0xFF, runs.at(2) & 0xFF);
}

QString CatalogFormDialog::_rgb(const QColor &color)
{
    // A component of 0.5 gives 127.5 and rounds to 128. The bounds matter for colours whose
    // components lie outside 0 to 1, which QColor can hold in its extended format.
    const auto channel = [](float component) { return qBound(0, qRound(component * 255.0f), 255); };
    return u"rgb(%1, %2, %3)"_s.arg(channel(color.redF())).arg(channel(color.greenF())).arg(channel(color.blueF()));
}

QCoro::Task<> CatalogFormDialog::_pickColor()
{
    // The form can be destroyed while the picker is open, so after the await it is reached only
    // through this pointer.
    QPointer<CatalogFormDialog> self(this);
    auto picking = showSystemColorPicker(this, _selectedColor(_state->text(u"Cor"_s)), vlTr(u"Paleta de cores"_s));
    const std::optional<QColor> chosen = co_await std::move(picking);
    // No colour chosen leaves the text as it was. The form is checked first because _state belongs
    // to it; the new text then reaches the field and the button through the usual render.
    if (self && chosen)
        _state->setText(u"Cor"_s, _rgb(*chosen));
}

// ---------------------------------------------------------------- render

QList<VlLookupValue> CatalogFormDialog::_lookupOptions(const QString &key, const QList<VlLookupValue> &list,
                                                       const QString &text, QString *shown)
{
    // Works on copies, so the state's list keeps its "0" entries and its own spelling. The caller
    // must pass a valid pointer for shown, which is written on each call.
    QString current = text.trimmed();
    QList<VlLookupValue> source = list;
    // For a unit, "0" means nothing chosen: the text becomes empty and the entry leaves the list,
    // so it is neither shown nor offered.
    if (unitKey(key)) {
        if (current == u"0"_s)
            current.clear();
        source.removeIf([](const VlLookupValue &v) { return v.code.trimmed() == u"0"_s; });
    }
    QList<VlLookupValue> options = VlFormHelpers::_lookupWithCurrent(source, current);
    // With "KG" in the state and "kg" in the list, the option's code becomes "KG". The shown code
    // and the option are then the same string, and the article's own spelling is not changed by
    // merely showing it.
    if (caseKept(key) && !current.isEmpty())
        for (VlLookupValue &option : options)
            if (option.code.trimmed().toLower() == current.toLower())
                option.code = current;
    *shown = current;
    return options;
}

void CatalogFormDialog::queueRender()
{
    _render.request();
}

void CatalogFormDialog::render()
{
    // These values are read once, so one pass shows a single consistent picture. render only
    // carries the state into the controls and must not cause writes to it, or it would queue
    // itself again.
    const bool busy = _state->busy();
    const bool writable = _state->_extendedWritable();
    const int tab = _state->currentTab();
    const QList<int> offered = _state->tabs();
    for (auto it = _tabButtons.cbegin(); it != _tabButtons.cend(); ++it) {
        const bool current = it.key() == tab;
        it.value()->setVisible(offered.contains(it.key()));
        it.value()->setStyleSheet(
            current ? u"QPushButton { background: %1; color: white; border: none; }"_s.arg(kTabColour.name())
                    : u"QPushButton { background: #e3edf8; color: #1f2937; border: none; }"_s);
    }
    // A tab number without a page would give 0 here, which is the Ficha page, the first one added
    // to the stack.
    _tabs->setCurrentIndex(_tabPages.value(tab));
    // The rules follow the reference once the tab is shown.
    if (tab == CatalogFormDialogState::Precos)
        _prices->setReference(_state->text(u"Referencia"_s));
    // This panel too gets its reference only while its tab is shown. It receives the trimmed text,
    // whereas the prices panel gets the text as it stands.
    if (tab == CatalogFormDialogState::ContaCorrente)
        _account->setReference(_state->text(u"Referencia"_s).trimmed());

    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it) {
        const QString error = _state->fieldErrors().value(it.key());
        it.value()->setText(error);
        it.value()->setVisible(!error.isEmpty());
    }
    // Set on each pass because a new article stops being new once it is created, and its reference
    // must then be locked. The lookup is not checked for null, so _ficha has to register this key
    // before the first render.
    _lines.value(u"Referencia"_s)->setReadOnly(!_state->isNew());
    for (QLineEdit *edit : std::as_const(_complementoInputs))
        edit->setReadOnly(edit->property("alwaysReadOnly").toBool() || !writable);
    // After the fields' own read-only state: a value too long for a field shows cut, read-only.
    for (auto it = _lines.cbegin(); it != _lines.cend(); ++it)
        vlSetOutsideText(it.value(), _state->text(it.key()));
    {
        // Without the blocker, setting the text would fire textChanged, send the text back to the
        // state as an edit and could start another render.
        const QSignalBlocker block(_notes);
        vlSetOutsideText(_notes, _state->text(u"Observacoes"_s));
    }

    for (auto it = _lookups.cbegin(); it != _lookups.cend(); ++it) {
        const QString key = it.key();
        VlValueList *field = it.value();
        QString shown;
        const QList<VlLookupValue> options =
            _lookupOptions(key, _state->list(_lookupLists.value(key)), _state->text(key), &shown);
        QList<VlValueListItem> items;
        for (const VlLookupValue &option : options)
            items.append({option.code, option.description});
        // An empty code is passed as no value at all, so the field shows nothing chosen instead of
        // looking for an entry with an empty code.
        field->rebuild(shown.isEmpty() ? std::nullopt : std::optional(shown), items);
        std::optional<QString> error;
        if (key == u"Origem"_s)
            error = _state->originError();
        else if (key == u"Informacao_Adicional"_s)
            error = _state->additionalInformationError();
        else if (key == u"Centro_Custo"_s || key == u"Categoria_Financeira"_s)
            error = _state->financialCategoryError();
        // The validator ignores the chosen value and reports the error read in this pass. It is
        // replaced each time, and validate is called at once so that a new error appears, or an
        // old one goes, without a touch from the user.
        field->setValidator([error](const std::optional<QString> &) { return error; });
        field->validate();
        // The last condition affects only lookups marked by _complemento; for those of the Ficha
        // page the hash gives false, and they depend on busy and their own error alone.
        const bool enabled = !busy && !error && !(_lookupComplemento.value(key) && !writable);
        // A field that may not be changed gets an empty handler, so nothing chosen in it can reach
        // the state. The handler has to be set again on each pass because these conditions change.
        field->setOnChanged(
            enabled ? VlValueList::OnChanged([this, key](const QString &code) { _state->setText(key, code); })
                    : VlValueList::OnChanged());
    }
    _taxGroup->setVisible(_state->brazil());

    bool ok = false;
    const int order = _state->text(u"Ordem"_s).trimmed().toInt(&ok);
    // Text that is no number, or one outside 0 to 99, is shown as 0: " 7 " gives 7, while "abc"
    // and "120" give 0. Only the display falls back; the state's text is not touched.
    _order->rebuild(QString::number(ok && order >= 0 && order <= 99 ? order : 0), orderItems());
    _order->setOnChanged(busy ? VlValueList::OnChanged() : [this](const QString &value) {
        _state->setText(u"Ordem"_s, value.isEmpty() ? u"0"_s : value);
    });

    for (auto it = _checks.cbegin(); it != _checks.cend(); ++it) {
        // setChecked fires toggled when the value changes, which would come back through setSwitch
        // as an edit made by the user.
        const QSignalBlocker block(it.value());
        it.value()->setChecked(_state->switchOn(it.key()));
        it.value()->setEnabled(!busy);
    }
    const QColor colour = _selectedColor(_state->text(u"Cor"_s));
    _colorButton->setStyleSheet(
        u"QPushButton { background: %1; border: 1px solid #37474f; border-radius: 6px; }"_s.arg(colour.name()));
    _colorButton->setEnabled(!busy && writable);

    // The state names the section just saved: "Extended" is shown as Complemento, and another
    // non-empty name as Ficha. An empty name hides the mark.
    const QString saved = _state->savedSection();
    _savedMark->setVisible(!saved.isEmpty());
    if (!saved.isEmpty())
        _savedMark->setText(vlTr(saved == u"Extended"_s ? u"Complemento"_s : u"Ficha"_s) + u" ✓"_s);
    _message->setVisible(_state->message().has_value());
    _message->setText(_state->message().value_or(QString()));
    _back->setEnabled(!busy);
    // Two separate answers from the state: whether this tab offers saving at all, and whether the
    // offered button can be pressed now.
    _save->setVisible(_state->saveOffered());
    _save->setEnabled(_state->saveEnabled());
}
