/*
 * Edits one business record on a two-column page, with its contacts, addresses, prices and maps on
 * further tabs. Edits go from the widgets to PosEntityFormModel, whose changed signal runs render,
 * and render writes the model's state back into the widgets. _rendering and signal blockers keep
 * those writes from returning as edits. Inputs are found by field key in _edits, _lookups, _errors
 * and _fieldBoxes, which the build methods fill, so both pages must exist before the first render.
 * Tab rows are edited in a PosEntityTabDialog, which saves through the model.
 */
#include "pos_entity_form.h"

#include "entities/pos_entity_form_model.h"
#include "entities/ui/pos_entity_tab_dialog.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_headings.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_table_fit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A caption says which field's label it shows, for the walk's check of the program's words.
void markField(QObject *caption, const QString &key)
{
    // A key that vlCustomerField does not know leaves the caption unmarked instead of failing.
    if (const std::optional<VlField> field = vlCustomerField(key))
        caption->setProperty(vlLabelSourceProperty, vlFieldSource(*field));
}

constexpr int kTouch = 40;
// These are the model's tab numbers, not positions. kTabs, kTabKeys and _tabButtons are read with
// the same index, so they must keep one order and length: position 4 is tab 8, labelled "prices".
const QList<int> kTabs{0, 1, 2, 3, 8, 9};
const QStringList kTabKeys{u"record"_s, u"contacts"_s, u"addresses"_s, u"brandModel"_s, u"prices"_s, u"maps"_s};

// The white comes from the palette's Window colour, which is painted because autoFillBackground is
// on.
QFrame *panel(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    QPalette pal = frame->palette();
    pal.setColor(QPalette::Window, Qt::white);
    frame->setPalette(pal);
    return frame;
}

// Starts hidden and takes no room until render finds an error for its key. Plain text format shows
// markup characters in a message as they are.
QLabel *errorLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #c62828; font-size: 12px;"_s);
    label->hide();
    return label;
}

// Brings a combo box in line with the model. The items are rebuilt only when a code or description
// differs, so an ordinary render leaves the list alone, and signals are blocked meanwhile.
void setOptions(QComboBox *box, const PosLookupValues &options, const QString &current)
{
    const QSignalBlocker block(box);
    bool same = box->count() == options.size();
    for (int i = 0; same && i < options.size(); ++i)
        same = box->itemData(i).toString() == options[i].code && box->itemText(i) == options[i].description;
    if (!same) {
        box->clear();
        for (const PosLookupValue &option : options)
            box->addItem(option.description, option.code);
    }
    // A blank code and one missing from the options both give -1, an empty box; the model's value
    // is not touched. The code is trimmed first, so " PT " finds "PT".
    box->setCurrentIndex(current.trimmed().isEmpty() ? -1 : box->findData(current.trimmed()));
}

} // namespace

// The model is a child of the form and lives no longer than it does. The order matters: both pages
// are built first, then changed is connected, and a first render fills the widgets.
PosEntityForm::PosEntityForm(VelmoraRow row, bool isNew, PosEntityFormCallbacks callbacks, QWidget *parent)
    : QWidget(parent), _model(new PosEntityFormModel(std::move(row), isNew, std::move(callbacks), this))
{
    auto *card = new QVBoxLayout(this);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(8);
    _title = new QLabel(this);
    _title->setObjectName(u"entity-form-title"_s);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    card->addWidget(_title);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(4);
    for (int i = 0; i < kTabs.size(); ++i) {
        auto *button = new QPushButton(PosEntityFormModel::vlText(kTabKeys[i]), this);
        button->setObjectName(u"entity-tab-%1"_s.arg(kTabs[i]));
        button->setMinimumHeight(kTouch);
        const int tab = kTabs[i];
        connect(button, &QPushButton::clicked, this, [this, tab] { _model->_selectTab(tab); });
        tabs->addWidget(button);
        _tabButtons << button;
    }
    tabs->addStretch(1);
    card->addLayout(tabs);

    _pages = new QStackedWidget(this);
    // The order fixes the page numbers render uses: 0 for the record, 1 for the panel that the
    // other tabs share.
    _pages->addWidget(buildFicha());
    _pages->addWidget(buildTabPanel());
    card->addWidget(_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _back = new QPushButton(u"✕ "_s + PosEntityFormModel::vlText(u"back"_s), this);
    _back->setObjectName(u"entity-form-back"_s);
    _back->setMinimumHeight(kTouch);
    connect(_back, &QPushButton::clicked, this, [this] { vlDetach(_model->leave()); });
    // The question is left with the model as a callback, so it holds the form by QPointer. A form
    // that is gone answers false, which means stay.
    _model->askLeaveUnsaved = [self = QPointer<PosEntityForm>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // In the point of sale's language, with the workspace forms' words.
        auto asking = vlAskLeaveUnsaved(self, u"entity-form"_s, PosText::of().translationCode());
        co_return co_await std::move(asking);
    };
    buttons->addWidget(_back);
    _save = new QPushButton(this);
    _save->setObjectName(u"entity-form-save"_s);
    _save->setMinimumHeight(kTouch);
    _save->setStyleSheet(u"QPushButton { background: #1565c0; color: white; padding: 6px 16px; }"
                         u"QPushButton:disabled { background: #90a4ae; }"_s);
    connect(_save, &QPushButton::clicked, this, [this] { (void)_model->_save(); });
    buttons->addWidget(_save);
    card->addLayout(buttons);

    connect(_model, &PosEntityFormModel::changed, this, &PosEntityForm::render);
    render();
}

PosEntityForm::~PosEntityForm() = default;

bool PosEntityForm::hasUnsavedChanges() const
{
    return _model->hasUnsavedChanges();
}

bool PosEntityForm::saving() const
{
    return _model->saving();
}

// With no question set the answer is true, leave. This method does not look at hasUnsavedChanges,
// so a caller that cares about it tests it separately.
QCoro::Task<bool> PosEntityForm::askLeave()
{
    if (!_model->askLeaveUnsaved)
        co_return true;
    auto asking = _model->askLeaveUnsaved();
    co_return co_await std::move(asking);
}

// Builds caption, input and hidden error label in one box and registers them under the key, so a
// key may be used for one field only. The box has no parent until the caller puts it into a
// layout. required only adds the star to the caption; no value is checked here.
QWidget *PosEntityForm::field(const QString &key, const QString &label, bool required, bool readOnly)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(required ? label + u" *"_s : label, box);
    markField(caption, key);
    layout->addWidget(caption);
    QWidget *input = nullptr;
    // The notes are the one field with several lines. They are kept in _notes rather than _edits,
    // so render handles them separately.
    if (key == "Observacoes"_L1) {
        _notes = new QPlainTextEdit(box);
        _notes->setObjectName(u"field-Observacoes"_s);
        _notes->setFixedHeight(4 * _notes->fontMetrics().lineSpacing() + 12);
        connect(_notes, &QPlainTextEdit::textChanged, this, [this] {
            // textChanged also fires when render sets the text, hence the guard. The single-line
            // inputs use textEdited, which fires only for the user's typing and needs none.
            if (!_rendering)
                _model->setText(u"Observacoes"_s, _notes->toPlainText());
        });
        input = _notes;
    } else {
        auto *edit = new QLineEdit(box);
        edit->setObjectName(u"field-"_s + key);
        edit->setMinimumHeight(34);
        edit->setReadOnly(readOnly);
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &value) { _model->setText(key, value); });
        _edits.insert(key, edit);
        input = edit;
    }
    caption->setBuddy(input);
    layout->addWidget(input);
    QLabel *error = errorLabel(box);
    error->setObjectName(u"error-"_s + key);
    layout->addWidget(error);
    _errors.insert(key, error);
    _fieldBoxes.insert(key, box);
    return box;
}

// A combo box with a reload button beside it. render fills it from the model's options for the key
// and disables both parts while saving.
QWidget *PosEntityForm::lookupField(const QString &key, const QString &label)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(label, box);
    markField(caption, key);
    layout->addWidget(caption);
    auto *line = new QHBoxLayout;
    LookupField lookup;
    lookup.box = new QComboBox(box);
    lookup.box->setObjectName(u"lookup-"_s + key);
    lookup.box->setMinimumHeight(34);
    caption->setBuddy(lookup.box);
    // activated fires only for a choice made by the user, so the index that render sets does not
    // come back here. The code is read at once, because the list may have been rebuilt by the time
    // the queued call runs.
    connect(lookup.box, &QComboBox::activated, this, [this, key](int index) {
        const QComboBox *combo = _lookups.value(key).box;
        const QString code = combo->itemData(index).toString();
        // The choice may reload lists that this combo shows: apply it after the event.
        QMetaObject::invokeMethod(
            this, [this, key, code] { _model->choose(key, code); }, Qt::QueuedConnection);
    });
    line->addWidget(lookup.box, 1);
    lookup.refresh = new QToolButton(box);
    lookup.refresh->setObjectName(u"refresh-"_s + key);
    lookup.refresh->setIcon(vlLineIcon(u"refresh"_s));
    lookup.refresh->setToolTip(vlTr(u"Atualizar"_s));
    lookup.refresh->setMinimumSize(34, 34);
    connect(lookup.refresh, &QToolButton::clicked, this, [this, key] {
        // States and cities have their own loaders, so their buttons reload just that list; the
        // button of another field reloads the general lookups.
        if (key == "Estado"_L1)
            (void)_model->_loadStates();
        else if (key == "Municipio"_L1)
            (void)_model->_loadCities();
        else
            (void)_model->_loadLookups();
    });
    line->addWidget(lookup.refresh);
    layout->addLayout(line);
    _lookups.insert(key, lookup);
    _fieldBoxes.insert(key, box);
    return box;
}

// Shares a row equally between two widgets. When render hides one, such as Inscricao_Estadual
// outside Brazil, the layout gives its half to the other.
QWidget *PosEntityForm::pair(QWidget *left, QWidget *right)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left, 1);
    layout->addWidget(right, 1);
    return box;
}

// Builds the record page as four white panels in a two-by-two grid, inside a scroll area. What it
// creates depends on isNew, which is read once here: a new record gets no Entidade field and no
// type combo box, so _typeBox stays null and render tests it.
QWidget *PosEntityForm::buildFicha()
{
    const auto t = [](const QString &key) { return PosEntityFormModel::vlText(key); };
    // Every field's label by its meaning, the same word the workspace's form and the row editors show.
    const auto f = [](const QString &key) { return PosEntityFormModel::fieldLabel(key); };
    const bool isNew = _model->isNew();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"entity-ficha"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page be scrolled by pressing and dragging, not only by its scroll bar.
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Identity.
    QFrame *identity = panel(content);
    auto *id = new QVBoxLayout(identity);
    // The key of an existing record is shown but cannot be edited.
    if (!isNew)
        id->addWidget(field(u"Entidade"_s, f(u"Entidade"_s), false, true));
    auto *flags = new QHBoxLayout;
    _activeBox = new QCheckBox(f(u"Activo"_s), identity);
    _activeBox->setObjectName(u"entity-active"_s);
    markField(_activeBox, u"Activo"_s);
    // Right-to-left direction puts the tick box after its text.
    _activeBox->setLayoutDirection(Qt::RightToLeft);
    connect(_activeBox, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked in render fires toggled as well; without the guard each refresh would be
        // handed to the model as an edit.
        if (!_rendering)
            _model->setActive(on);
    });
    _privateBox = new QCheckBox(f(u"Privado"_s), identity);
    _privateBox->setObjectName(u"entity-private"_s);
    markField(_privateBox, u"Privado"_s);
    _privateBox->setLayoutDirection(Qt::RightToLeft);
    connect(_privateBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!_rendering)
            _model->setPrivate(on);
    });
    flags->addWidget(_activeBox);
    flags->addWidget(_privateBox);
    flags->addStretch(1);
    id->addLayout(flags);
    auto *typeBox = new QWidget(identity);
    auto *typeLayout = new QVBoxLayout(typeBox);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    typeLayout->setSpacing(2);
    auto *typeCaption = new QLabel(f(u"Tipo_Entidade"_s), typeBox);
    markField(typeCaption, u"Tipo_Entidade"_s);
    typeLayout->addWidget(typeCaption);
    // A new record is a customer, shown as fixed text. Only an existing one offers a choice of
    // type.
    if (isNew) {
        _typeFixed = new QLineEdit(t(u"customer"_s), typeBox);
        _typeFixed->setObjectName(u"entity-type-fixed"_s);
        _typeFixed->setReadOnly(true);
        typeLayout->addWidget(_typeFixed);
        typeCaption->setBuddy(_typeFixed);
    } else {
        _typeBox = new QComboBox(typeBox);
        _typeBox->setObjectName(u"entity-type"_s);
        connect(_typeBox, &QComboBox::activated, this,
                [this](int index) { _model->setType(_typeBox->itemData(index).toString()); });
        typeLayout->addWidget(_typeBox);
        typeCaption->setBuddy(_typeBox);
    }
    id->addWidget(typeBox);
    id->addWidget(field(u"Nome"_s, f(u"Nome"_s), true));
    auto *colourBox = new QWidget(identity);
    auto *colourLayout = new QVBoxLayout(colourBox);
    colourLayout->setContentsMargins(0, 0, 0, 0);
    colourLayout->setSpacing(2);
    auto *colourCaption = new QLabel(f(u"Cor"_s), colourBox);
    markField(colourCaption, u"Cor"_s);
    colourLayout->addWidget(colourCaption);
    _colour = new QComboBox(colourBox);
    colourCaption->setBuddy(_colour);
    _colour->setObjectName(u"entity-colour"_s);
    // The label is translated for display, while the English word is kept as item data and is what
    // the model gets: picking "Azul" stores "Blue".
    for (const auto &[label, value] :
         {std::pair{u"Azul"_s, u"Blue"_s}, std::pair{u"Vermelho"_s, u"Red"_s}, std::pair{u"Verde"_s, u"Green"_s},
          std::pair{u"Amarelo"_s, u"Yellow"_s}, std::pair{u"Preto"_s, u"Black"_s}})
        _colour->addItem(vlTr(label), value);
    connect(_colour, &QComboBox::activated, this,
            [this](int index) { _model->setText(u"Cor"_s, _colour->itemData(index).toString()); });
    colourLayout->addWidget(_colour);
    id->addWidget(pair(field(u"Alias"_s, f(u"Alias"_s)), colourBox));
    QWidget *taxId = field(u"Contribuinte"_s, f(u"Contribuinte"_s));
    _taxIdSpinner = new QProgressBar(taxId);
    _taxIdSpinner->setObjectName(u"taxid-checking"_s);
    // A range of 0 to 0 makes the bar a moving busy sign without a percentage.
    _taxIdSpinner->setRange(0, 0);
    _taxIdSpinner->setTextVisible(false);
    _taxIdSpinner->setFixedHeight(3);
    _taxIdSpinner->hide();
    taxId->layout()->addWidget(_taxIdSpinner);
    _taxIdHelp = new QLabel(taxId);
    _taxIdHelp->setObjectName(u"taxid-help"_s);
    _taxIdHelp->setTextFormat(Qt::PlainText);
    _taxIdHelp->setStyleSheet(u"color: #546e7a; font-size: 12px;"_s);
    taxId->layout()->addWidget(_taxIdHelp);
    // field must already have run for this key, as it puts the edit into _edits. The filter tells
    // the model when the user leaves the tax number.
    _edits.value(u"Contribuinte"_s)->installEventFilter(this);
    id->addWidget(pair(lookupField(u"Pais"_s, f(u"Pais"_s)), taxId));
    id->addWidget(lookupField(u"Actividade"_s, f(u"Actividade"_s)));
    id->addStretch(1);
    grid->addWidget(identity, 0, 0, Qt::AlignTop);

    // Contacts.
    QFrame *contacts = panel(content);
    auto *ct = new QVBoxLayout(contacts);
    ct->addWidget(field(u"Nome_Contacto"_s, f(u"Nome_Contacto"_s)));
    ct->addWidget(pair(field(u"Telefone"_s, f(u"Telefone"_s)), field(u"Telemovel"_s, f(u"Telemovel"_s))));
    ct->addWidget(pair(field(u"Fax"_s, f(u"Fax"_s)), field(u"E_Mail"_s, f(u"E_Mail"_s))));
    ct->addStretch(1);
    grid->addWidget(contacts, 0, 1, Qt::AlignTop);

    // Address.
    QFrame *address = panel(content);
    auto *ad = new QVBoxLayout(address);
    ad->addWidget(pair(field(u"Morada1"_s, f(u"Morada1"_s), true), field(u"Numero"_s, f(u"Numero"_s))));
    ad->addWidget(field(u"Morada2"_s, f(u"Morada2"_s)));
    ad->addWidget(field(u"Localidade"_s, f(u"Localidade"_s), true));
    ad->addWidget(
        pair(lookupField(u"Estado"_s, f(u"Estado"_s)), field(u"Inscricao_Estadual"_s, f(u"Inscricao_Estadual"_s))));
    ad->addWidget(pair(lookupField(u"Municipio"_s, f(u"Municipio"_s)),
                       field(u"Inscricao_Municipal"_s, f(u"Inscricao_Municipal"_s))));
    ad->addWidget(pair(field(u"Codigo_Postal"_s, f(u"Codigo_Postal"_s), true),
                       field(u"Descricao_Postal"_s, f(u"Descricao_Postal"_s), true)));
    ad->addStretch(1);
    grid->addWidget(address, 1, 0, Qt::AlignTop);

    // Commercial terms.
    QFrame *commercial = panel(content);
    auto *cm = new QVBoxLayout(commercial);
    cm->addWidget(lookupField(u"Tipo_Preco"_s, f(u"Tipo_Preco"_s)));
    cm->addWidget(pair(field(u"Desconto1"_s, f(u"Desconto1"_s)), field(u"Desconto2"_s, f(u"Desconto2"_s))));
    cm->addWidget(lookupField(u"Prazo_Pagamento"_s, f(u"Prazo_Pagamento"_s)));
    cm->addWidget(lookupField(u"Codigo_Iva_Empresa"_s, f(u"Codigo_Iva_Empresa"_s)));
    cm->addWidget(field(u"Limite_Credito"_s, f(u"Limite_Credito"_s)));
    cm->addWidget(field(u"Observacoes"_s, f(u"Observacoes"_s)));
    cm->addStretch(1);
    grid->addWidget(commercial, 1, 1, Qt::AlignTop);
    // The empty third row takes the spare height, so the panels stay at the top.
    grid->setRowStretch(2, 1);

    scroll->setWidget(content);
    return scroll;
}

// One panel serves all tabs but the record. Its widgets are made once, and render and renderTable
// change their texts and rows for the current tab.
QWidget *PosEntityForm::buildTabPanel()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    _tabNew = new QPushButton(box);
    _tabNew->setObjectName(u"entity-tab-new"_s);
    _tabNew->setMinimumHeight(kTouch);
    // The tab is read at the click, since the same button serves several tabs.
    connect(_tabNew, &QPushButton::clicked, this, [this] { (void)_openTabDialog(_model->tab()); });
    head->addWidget(_tabNew);
    head->addStretch(1);
    _tabSpinner = new QProgressBar(box);
    _tabSpinner->setRange(0, 0);
    _tabSpinner->setTextVisible(false);
    _tabSpinner->setFixedSize(80, 6);
    head->addWidget(_tabSpinner);
    layout->addLayout(head);
    _tabError = new QLabel(box);
    _tabError->setObjectName(u"entity-tab-error"_s);
    _tabError->setTextFormat(Qt::PlainText);
    _tabError->setWordWrap(true);
    _tabError->setStyleSheet(u"color: #c62828;"_s);
    layout->addWidget(_tabError);
    _tabEmpty = new QLabel(PosText::of().ui(u"noResults"_s), box);
    _tabEmpty->setObjectName(u"entity-tab-empty"_s);
    layout->addWidget(_tabEmpty);
    _table = new QTableWidget(box);
    _table->setObjectName(u"entity-tab-table"_s);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setWordWrap(false);
    _table->verticalHeader()->hide();
    QFont headerFont = _table->horizontalHeader()->font();
    headerFont.setBold(true);
    _table->horizontalHeader()->setFont(headerFont);
    // Codes whole and first, names and addresses giving way; in a narrow window what does not
    // fit scrolls sideways instead of being squeezed out of sight.
    VlTableFit::Options options;
    options.maxLines = 1;
    // Attached without columns for now; renderTable gives the column kinds once it knows the tab.
    _fit = VlTableFit::attach(_table, {}, options);
    connect(_table, &QTableWidget::cellClicked, this, [this](int rowIndex, int) {
        const int tab = _model->tab();
        // Only contacts, addresses and maps open an editor; brands and prices are for reading. The
        // clicked position is used directly as an index into _tableRows, so the table must keep
        // the model's row order: sorting it would open the wrong row.
        if ((tab == 1 || tab == 2 || tab == 9) && rowIndex >= 0 && rowIndex < _tableRows.size())
            (void)_openTabDialog(tab, _tableRows.at(rowIndex));
    });
    layout->addWidget(_table, 1);
    return box;
}

bool PosEntityForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == _edits.value(u"Contribuinte"_s))
        _model->taxIdFocusLost();
    // The event is passed on, not consumed, so the line edit still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

// Writes the model's whole state into the widgets after each change. _rendering is true from start
// to end, so an early return added in between would leave it set, and edits of the notes and tick
// boxes would stop reaching the model.
void PosEntityForm::render()
{
    const PosEntityFormModel &m = *_model;
    _rendering = true;
    const bool saving = m.saving();
    for (int i = 0; i < _tabButtons.size(); ++i) {
        QPushButton *button = _tabButtons[i];
        const bool current = kTabs[i] == m.tab();
        // Until a new record is saved, only its first tab can be opened.
        const bool reacts = !m.isNew() || kTabs[i] == 0;
        button->setEnabled(reacts);
        button->setStyleSheet(current ? u"QPushButton { background: #1565c0; color: white; padding: 4px 12px; }"_s
                                      : u"QPushButton { padding: 4px 12px; }"_s);
    }
    _pages->setCurrentIndex(m.tab() == 0 ? 0 : 1);

    for (auto it = _edits.cbegin(); it != _edits.cend(); ++it) {
        const QString value = m.text(it.key());
        // The text is set only when it differs: setText moves the cursor to the end, which would
        // disturb someone typing in the middle of a word.
        if (it.value()->text() != value)
            it.value()->setText(value);
    }
    // As with the single-line inputs, an unchanged text is left alone to keep the cursor in place.
    if (_notes && _notes->toPlainText() != m.text(u"Observacoes"_s))
        _notes->setPlainText(m.text(u"Observacoes"_s));
    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it) {
        QString error = m.fieldError(it.key());
        // An error from the tax number check takes the place of the ordinary field error, since
        // both share one label.
        if (it.key() == "Contribuinte"_L1 && m.taxIdError())
            error = *m.taxIdError();
        it.value()->setText(error);
        it.value()->setVisible(!error.isEmpty());
    }
    for (auto it = _lookups.cbegin(); it != _lookups.cend(); ++it) {
        setOptions(it->box, m.options(it.key()), m.text(it.key()));
        it->box->setEnabled(!saving);
        it->refresh->setEnabled(!saving && !m.loadingLookups());
    }
    if (_typeBox) {
        setOptions(_typeBox, m.options(u"Tipo_Entidade"_s), m.type());
        _typeBox->setEnabled(!saving);
    }
    {
        const QSignalBlocker block(_colour);
        const QString colour = m.text(u"Cor"_s).trimmed();
        // A blank colour is shown as Green, but the model keeps the blank until the user chooses.
        // A colour that is not in the list leaves the box empty.
        _colour->setCurrentIndex(_colour->findData(colour.isEmpty() ? u"Green"_s : colour));
        _colour->setEnabled(!saving);
    }
    _activeBox->setChecked(m.active());
    // The active mark can be changed only on a record that already exists.
    _activeBox->setEnabled(!m.isNew() && !saving);
    _privateBox->setChecked(m.isPrivate());
    _privateBox->setEnabled(!saving);
    const bool brazil = m.countryIsBrazil();
    // The two registration fields belong to Brazilian addresses. Their whole boxes are hidden,
    // caption included.
    _fieldBoxes.value(u"Inscricao_Estadual"_s)->setVisible(brazil);
    _fieldBoxes.value(u"Inscricao_Municipal"_s)->setVisible(brazil);
    _taxIdSpinner->setVisible(m.checkingTaxId());
    _taxIdHelp->setText(m.taxIdHelp());
    _taxIdHelp->setVisible(!m.taxIdHelp().isEmpty());

    const int tab = m.tab();
    if (tab != 0) {
        const bool lists = tab == 3 || tab == 8;
        _tabNew->setVisible(!lists);
        _tabNew->setEnabled(!m.isNew());
        _tabNew->setText(u"+ "_s + PosEntityFormModel::vlText(tab == 1   ? u"newContact"_s
                                                              : tab == 2 ? u"newAddress"_s
                                                                         : u"editMaps"_s));
        _tabSpinner->setVisible(m.tabLoading());
        const std::optional<VelmoraRows> rows = m.tabRows(tab);
        const bool hasRows = rows && !rows->isEmpty();
        _tabError->setText(m.tabError().value_or(QString()));
        _tabError->setVisible(m.tabError().has_value());
        // An error hides both the table and the "no results" text. Otherwise the table shows with
        // rows or while loading, and the text only once loading has ended with no rows, so it does
        // not flash up during the wait.
        _table->setVisible(!m.tabError() && (hasRows || m.tabLoading()));
        _tabEmpty->setVisible(!m.tabError() && !hasRows && !m.tabLoading());
        renderTable();
    }
    _back->setEnabled(!saving);
    _save->setEnabled(!saving);
    // The heading and the key name the record by its type: a customer, a supplier, else a
    // business partner; one action, one label.
    const VlAction action = m.formAction();
    _title->setText(PosEntityFormModel::actionLabel(action));
    _title->setProperty(vlLabelSourceProperty, vlActionSource(action));
    _save->setText((saving ? u"… "_s : u"✓ "_s) + PosEntityFormModel::actionLabel(action));
    _save->setProperty(vlLabelSourceProperty, vlActionSource(action));
    _rendering = false;
}

// Fills the shared table for the current tab. It runs on each render of a tab other than the
// record, so it returns early when neither tab nor rows changed, which keeps the items and scroll
// position.
void PosEntityForm::renderTable()
{
    const int tab = _model->tab();
    const VelmoraRows rows = _model->tabRows(tab).value_or(VelmoraRows());
    if (tab == _tableTab && rows == _tableRows)
        return;
    _tableTab = tab;
    // Stored together with the items because a click looks up its row here.
    _tableRows = rows;
    const QList<PosVlColumn> &columns = PosEntityFormModel::columns(tab);
    _table->clear();
    _table->setColumnCount(int(columns.size()));
    QStringList headers;
    QList<VlColumnSpec> kinds;
    for (const PosVlColumn &column : columns) {
        headers << column.label;
        // The column's first key decides its kind, and with it how the fit treats the width. One
        // kind is added per column, in the same order as the headings.
        kinds.append({vlColumnKindOf(column.keys.value(0))});
    }
    vlSetHeadings(_table, headers);
    _table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            // Address rows hold a country code in Pais; the column with the country label shows
            // the model's description for it instead. The other cells take their text from the
            // column itself.
            const QString value = tab == 2 && columns[c].label == vlFieldSource(VlField::Country)
                                      ? _model->_countryDescription(rows[r].value(u"Pais"_s))
                                      : columns[c].value(rows[r]);
            _table->setItem(r, c, new QTableWidgetItem(value));
        }
    _fit->setColumns(kinds);
}

// Opens the editor for a row, or for a new one when the row is empty, and reloads the tab if
// something was accepted. The row is taken by value because the coroutine goes on after its caller
// has returned. The form may be destroyed during each wait, so self is tested after both.
QCoro::Task<> PosEntityForm::_openTabDialog(int tab, VelmoraRow row)
{
    QPointer<PosEntityForm> self(this);
    auto preparing = _model->_prepareTabEditor(tab, std::move(row));
    const std::optional<PosEntityTabEditor> editor = co_await std::move(preparing);
    // Without an editor from the model no dialog is opened.
    if (!self || !editor)
        co_return;
    QPointer<PosEntityFormModel> model(_model);
    // The dialog's parent is the window, so it can outlive the form. Its callbacks therefore hold
    // the model by QPointer and do nothing once it is gone.
    auto *dialog = new PosEntityTabDialog(*editor, window());
    const int verbTab = editor->tab;
    // An empty row means a new entry, which is saved as "Criar"; a filled one is saved as
    // "Alterar".
    const bool isNewRow = editor->row.isEmpty();
    dialog->setOnSave([model, verbTab, isNewRow](PosVlEntityService::Fields values) -> QCoro::Task<> {
        if (!model)
            co_return;
        auto writing = model->_executeTab(verbTab, isNewRow ? u"Criar"_s : u"Alterar"_s, std::move(values));
        co_await std::move(writing);
    });
    // Deleting sends the row's fields as they were when the dialog opened, not what has been typed
    // since. The callback holds its own copy.
    PosVlEntityService::Fields asShown;
    for (const auto &[key, value] : editor->row)
        asShown.append({key, value});
    dialog->setOnDelete([model, verbTab, asShown]() -> QCoro::Task<> {
        if (!model)
            co_return;
        auto deleting = model->_executeTab(verbTab, u"Eliminar"_s, asShown);
        co_await std::move(deleting);
    });
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    if (!self || result != QDialog::Accepted)
        co_return;
    // Reloads the tab the dialog was opened for, which need not be the one shown by now. A
    // cancelled dialog reloads nothing.
    _model->reloadTab(verbTab);
}
