#include "workspace/ui/entity_form_dialog.h"

#include "entities/ui/entity_google_map.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_lookup_value.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_headings.h"
#include "foundation/ui/vl_leave_question.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_field.h"
#include "foundation/ui/vl_outside_label.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/ui/vl_entity_tab_dialog.h"
#include "workspace/ui/vl_form_rows.h"

#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

using State = _EntityFormDialogState;

const QString kAccent = u"#1565C0"_s;
// A sub-record column is never laid narrower than this, short headings and texts included.

QFrame *borderedPanel(const QString &name)
{
    auto *frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(
        u"QFrame#%1 { border: 1px solid #D1D5DB; border-radius: 10px; background: white; }"_s.arg(name));
    return frame;
}

QString labelOf(const QString &key)
{
    for (const VlEntityField &field : State::fields())
        if (field.key == key)
            return field.label;
    return key;
}

QList<VlValueListItem> itemsOf(const QList<VlLookupValue> &values, bool translate = false)
{
    QList<VlValueListItem> items;
    for (const VlLookupValue &value : values)
        items.append({value.code, translate ? vlTr(value.description) : value.description});
    return items;
}

std::optional<QString> valueOrNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

_EntityFormDialog::_EntityFormDialog(VlEntityFormArgs args, QWidget *parent)
    : QWidget(parent), _state(new State(std::move(args), this))
{
    setObjectName(u"entity-form"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(this);
    title->setObjectName(u"entity-form-title"_s);
    vlRetranslate(title, [title] { title->setText(vlTr(u"Clientes"_s)); });
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    heading->addWidget(title);
    heading->addStretch(1);
    _mode = new QLabel(this);
    _mode->setObjectName(u"entity-form-mode"_s);
    _mode->setStyleSheet(u"color: #4B5563; font-weight: 600;"_s);
    heading->addWidget(_mode);
    layout->addLayout(heading);

    layout->addWidget(_tabs());

    _pages = new QStackedWidget(this);
    _ficha = _fichaPanel();
    _tabsPage = _tabsPanel();
    _mapPage = _entityMapPanel();
    _pages->addWidget(_ficha);
    _pages->addWidget(_tabsPage);
    _pages->addWidget(_mapPage);
    _tabsPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    _mapPage->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    layout->addWidget(_pages);

    _saveError = new QLabel(this);
    _saveError->setObjectName(u"entity-save-error"_s);
    _saveError->setTextFormat(Qt::PlainText);
    _saveError->setWordWrap(true);
    _saveError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    _saveError->setStyleSheet(u"QLabel { background: #FEF2F2; color: #B91C1C; border: 1px solid #FCA5A5; "
                              u"border-radius: 8px; padding: 10px; }"_s);
    layout->addWidget(_saveError);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _back = new QPushButton(vlLineIcon(u"back"_s), QString(), this);
    _back->setObjectName(u"entity-form-back"_s);
    vlRetranslate(_back, [this] { _back->setText(vlLabelOn(_back, VlAction::Back)); });
    _back->setMinimumHeight(44);
    connect(_back, &QPushButton::clicked, this, [this] { vlDetach(_state->leave()); });
    _state->askLeaveUnsaved = [self = QPointer<_EntityFormDialog>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = vlAskLeaveUnsaved(self, u"entity-form"_s);
        co_return co_await std::move(asking);
    };
    _save = new QPushButton(vlLineIcon(u"pencil"_s, Qt::white), QString(), this);
    _save->setObjectName(u"entity-form-save"_s);
    vlRetranslate(_save, [this] {
        _namedParty.reset();
        nameByParty();
    });
    _save->setMinimumHeight(44);
    _save->setStyleSheet(u"QPushButton { background: %1; color: white; border-radius: 8px; font-weight: 600; }"
                         u"QPushButton:disabled { background: #93A3B8; }"_s.arg(kAccent));
    auto *saveLayout = new QHBoxLayout(_save);
    saveLayout->setContentsMargins(12, 0, 0, 0);
    _saveRing = new VlBusyRing(_save);
    _saveRing->hide();
    saveLayout->addWidget(_saveRing);
    saveLayout->addStretch(1);
    connect(_save, &QPushButton::clicked, this, [this] { (void)_state->saveFromButton(); });
    buttons->addWidget(_back, 1);
    buttons->addWidget(_save, 1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    QPointer<_EntityFormDialog> self(this);
    _state->setDialogOpener([self](VlEntityTabDialogArgs inputs) -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return _VlEntityTabDialog::open(self, std::move(inputs));
    });
    _state->setConfirm([self](QString question, QString text) -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return vlConfirmDeletion(self, std::move(question), std::move(text));
    });
    connect(_state, &State::changed, this, &_EntityFormDialog::render);
    // A change of language draws the form again at once: the labels set above follow by
    // themselves, and render() rebuilds the tables, whose headers and cells are translated.
    vlRetranslate(this, [this] { render(); });
}

_EntityFormDialog::~_EntityFormDialog() = default;

bool _EntityFormDialog::hasUnsavedChanges() const
{
    return _state->hasUnsavedChanges();
}

bool _EntityFormDialog::saving() const
{
    return _state->saving();
}

QCoro::Task<bool> _EntityFormDialog::askLeave()
{
    return vlAskLeaveUnsaved(this, u"entity-form"_s);
}

int _EntityFormDialog::fit(int width) const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double screenWidth = screen ? screen->availableGeometry().width() : 1280;
    return int(VlFormHelpers::_vlFitWidth(screenWidth, width, 170));
}

// ---------------------------------------------------------------- tab bar

bool _EntityFormDialog::eventFilter(QObject *watched, QEvent *event)
{
    // The labels are fitted to the segments' width as the segments get it (the form's own resize
    // comes before its layouts have given the segments theirs).
    if (event->type() == QEvent::Resize && _tabButtons.contains(watched))
        renderTabs();
    return QWidget::eventFilter(watched, event);
}

QWidget *_EntityFormDialog::_tabs()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"entity-tabs"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    _tabFont = bar->font();
    for (const int index : State::tabBar()) {
        auto *button = new QPushButton(bar);
        button->setObjectName(u"entity-tab-%1"_s.arg(index));
        button->setFixedHeight(40);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        connect(button, &QPushButton::clicked, this, [this, index] { _state->_selectTab(index); });
        row->addWidget(button, 1);
        button->installEventFilter(this);
        _tabButtons.append(button);
    }
    return bar;
}

void _EntityFormDialog::renderTabs()
{
    const QList<int> &tabs = State::tabBar();
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        QPushButton *button = _tabButtons[i];
        const bool current = tabs[i] == _state->currentTab();
        // A new record's other tabs are reached after it is saved and opened again.
        button->setEnabled(!_state->isNew() || tabs[i] == 0);
        button->setStyleSheet(
            current
                ? u"QPushButton { background: %1; color: white; border-radius: 6px; padding: 0 4px; }"_s.arg(kAccent)
                : u"QPushButton { background: #EEF2F7; color: #1F2937; border-radius: 6px; }"
                  u"QPushButton:disabled { color: #9CA3AF; }"_s);
        // The selected tab's label is bold: it is fitted in that font, stepping down before it is
        // cut, so that it is drawn whole in its segment.
        QFont font = _tabFont;
        font.setWeight(current ? QFont::DemiBold : QFont::Normal);
        const QString label = vlTr(State::tabLabel(tabs[i]));
        // Each segment's share of the row follows its label's width, so that a long label
        // ("Stammdaten", "Stamgegevens") has the room a short one does not need.
        if (auto *row = qobject_cast<QBoxLayout *>(button->parentWidget()->layout()))
            if (const int share = QFontMetrics(font).horizontalAdvance(label) + 40; row->stretch(int(i)) != share)
                row->setStretch(int(i), share);
        // The room the button's style leaves its label, as it draws it.
        button->ensurePolished();
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = button->rect();
        const int room =
            std::max(24, button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width() - 2);
        const QFont fitted = VlTextFit::fittedFont(label, font, room);
        button->setFont(fitted);
        button->setText(VlTextFit::elided(QFontMetrics(fitted), label, Qt::ElideRight, room));
        button->setToolTip(label);
    }
}

// ---------------------------------------------------------------- Ficha fields

QWidget *_EntityFormDialog::_input(const QString &key, int maxLength, int maxLines, bool readOnly)
{
    auto *box = new QWidget;
    box->setObjectName(u"entity-box-"_s + key);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(box);
    caption->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    vlRetranslate(caption, [caption, label = labelOf(key)] { caption->setText(vlLabelOn(caption, label)); });
    column->addWidget(caption);
    QWidget *input = nullptr;
    if (maxLines > 1) {
        _notes = new QPlainTextEdit(box);
        _notes->setObjectName(u"entity-field-"_s + key);
        _notes->setFixedHeight(maxLines * _notes->fontMetrics().lineSpacing() + 14);
        connect(_notes, &QPlainTextEdit::textChanged, this, [this, key] {
            if (!_rendering)
                _state->setText(key, _notes->toPlainText());
        });
        input = _notes;
    } else {
        auto *edit = new QLineEdit(box);
        edit->setObjectName(u"entity-field-"_s + key);
        edit->setMinimumHeight(36);
        edit->setReadOnly(readOnly);
        if (maxLength > 0)
            edit->setMaxLength(maxLength);
        if (key == "Entidade"_L1)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d*"_s), edit));
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) { _state->setText(key, text); });
        _edits.insert(key, edit);
        input = edit;
    }
    caption->setBuddy(input);
    column->addWidget(input);
    auto *error = new QLabel(box);
    error->setObjectName(u"entity-error-"_s + key);
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(u"color: #B3261E; font-size: 11px;"_s);
    error->hide();
    column->addWidget(error);
    _errors.insert(key, error);
    _boxes.insert(key, box);
    return box;
}

QWidget *_EntityFormDialog::_boolBox(const QString &label, const QString &name)
{
    auto *box = new QCheckBox;
    box->setObjectName(name);
    vlRetranslate(box, [box, label] { box->setText(vlLabelOn(box, label)); });
    // The label first, the box after it.
    box->setLayoutDirection(layoutDirection() == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
    QFont small = box->font();
    small.setPixelSize(12);
    box->setFont(small);
    box->setMinimumHeight(40);
    return box;
}

QWidget *_EntityFormDialog::_valueList(const QString &key, const QString &label)
{
    auto *list = new VlValueList(label, std::nullopt, {}, {});
    // The field keeps its own name (its look hangs on it); the key says which text it edits.
    list->setProperty("entityKey", key);
    _lists.insert(key, list);
    _boxes.insert(key, list);
    return list;
}

QWidget *_EntityFormDialog::_lookupInput(const QString &key, const QString &icon)
{
    auto *box = new QWidget;
    box->setObjectName(u"entity-box-"_s + key);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(_valueList(key, labelOf(key)), 1);
    auto *refresh = new QToolButton(box);
    refresh->setObjectName(u"entity-refresh-"_s + key);
    refresh->setIcon(vlLineIcon(icon));
    vlRetranslate(refresh, [refresh] { refresh->setToolTip(vlTr(u"Atualizar"_s)); });
    refresh->setMinimumSize(36, 36);
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this, key] {
        if (key == "Estado"_L1)
            (void)_state->_loadStates();
        else if (key == "Municipio"_L1)
            (void)_state->_loadCities();
        else
            (void)_state->_loadLookups();
    });
    row->addWidget(refresh);
    _refreshButtons.append(refresh);
    _boxes.insert(key, box);
    return box;
}

QWidget *_EntityFormDialog::_line(QList<QWidget *> parts)
{
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (QWidget *part : parts)
        row->addWidget(part, 1, Qt::AlignTop);
    return line;
}

QWidget *_EntityFormDialog::_vlPanel(const QList<QPair<QWidget *, int>> &fields)
{
    QFrame *group = borderedPanel(u"entity-group"_s);
    auto *flow = new VlFieldFlowLayout(group);
    for (const auto &[field, width] : fields)
        flow->addField(field, width);
    return group;
}

QWidget *_EntityFormDialog::_vlRow(const QList<QWidget *> &groups)
{
    auto *row = new QWidget;
    auto *layout = new VlGroupRowLayout(row);
    for (QWidget *group : groups)
        if (group)
            layout->addWidget(group);
    QSizePolicy policy = row->sizePolicy();
    policy.setHeightForWidth(true);
    row->setSizePolicy(policy);
    return row;
}

QWidget *_EntityFormDialog::_fichaPanel()
{
    QFrame *panel = borderedPanel(u"entity-ficha"_s);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 0);
    layout->setSpacing(0);

    _active = static_cast<QCheckBox *>(_boolBox(vlFieldSource(VlField::Active), u"entity-active"_s));
    connect(_active, &QCheckBox::toggled, this, [this](bool on) {
        if (!_rendering)
            _state->setActive(on);
    });
    _private = static_cast<QCheckBox *>(_boolBox(vlFieldSource(VlField::Private), u"entity-private"_s));
    connect(_private, &QCheckBox::toggled, this, [this](bool on) {
        if (!_rendering)
            _state->setPrivate(on);
    });

    QWidget *identity = _vlPanel({{_input(u"Entidade"_s, 8, 1, true), fit(130)},
                                  {_active, 120},
                                  {_private, 120},
                                  {_valueList(u"Tipo_Entidade"_s, labelOf(u"Tipo_Entidade"_s)), fit(215)},
                                  {_input(u"Nome"_s), fit(630)},
                                  {_input(u"Alias"_s), fit(400)},
                                  {_valueList(u"Cor"_s, labelOf(u"Cor"_s)), fit(215)},
                                  {_lookupInput(u"Pais"_s, u"refresh"_s), 305},
                                  {_input(u"Contribuinte"_s), fit(310)},
                                  {_lookupInput(u"Actividade"_s, u"refresh"_s), 630},
                                  {_input(u"Suframa"_s, 25), fit(305)}});
    QWidget *contacts = _vlPanel({{_input(u"Nome_Contacto"_s), fit(680)},
                                  {_input(u"Telefone"_s), fit(680)},
                                  {_input(u"Telemovel"_s), fit(680)},
                                  {_input(u"Fax"_s), fit(680)},
                                  {_input(u"E_Mail"_s), fit(680)}});
    layout->addWidget(_vlRow({identity, contacts}));

    QWidget *stateLine = _line({_lookupInput(u"Estado"_s, u"refresh"_s), _input(u"IE"_s, 25)});
    QWidget *cityLine = _line({_lookupInput(u"Municipio"_s, u"refresh"_s), _input(u"Numero_Estadual"_s, 25)});
    QWidget *address = _vlPanel({{_input(u"Morada1"_s), fit(390)},
                                 {_input(u"Numero"_s), fit(215)},
                                 {_input(u"Morada2"_s), fit(630)},
                                 {_input(u"Localidade"_s), fit(630)},
                                 {stateLine, 630},
                                 {cityLine, 630},
                                 {_input(u"Codigo_Postal"_s), fit(160)},
                                 {_input(u"Descricao_Postal"_s), fit(455)}});
    QWidget *terms =
        _line({_lookupInput(u"Tipo_Preco"_s, u"refresh"_s), _lookupInput(u"Prazo_Pagamento"_s, u"refresh"_s)});
    QWidget *discounts = _line({_input(u"Desconto1"_s), _input(u"Desconto2"_s)});
    QWidget *commercial = _vlPanel({{terms, 630},
                                    {discounts, 630},
                                    {_lookupInput(u"Codigo_Iva_Empresa"_s, u"refresh"_s), 240},
                                    {_lookupInput(u"Zona"_s, u"refresh"_s), 240},
                                    {_lookupInput(u"Codigo_Regime_Tributario"_s, u"menu"_s), 240},
                                    {_input(u"Limite_Credito"_s), fit(215)},
                                    {_input(u"Observacoes"_s, 0, 4), fit(700)}});
    layout->addWidget(_vlRow({address, commercial}));

    return panel;
}

// ---------------------------------------------------------------- other tabs

QWidget *_EntityFormDialog::_tabsPanel()
{
    QFrame *panel = borderedPanel(u"entity-tab-panel"_s);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto *top = new QHBoxLayout;
    _newRow = new QPushButton(panel);
    _newRow->setObjectName(u"entity-tab-new-row"_s);
    _newRow->setMinimumHeight(40);
    connect(_newRow, &QPushButton::clicked, this, [this] {
        const int tab = _state->currentTab();
        later([this, tab] { (void)_state->_openTabDialog(tab); });
    });
    top->addWidget(_newRow);
    _tabBusy = new VlBusyRing(panel);
    _tabBusy->setObjectName(u"entity-tab-loading"_s);
    _tabBusy->hide();
    top->addWidget(_tabBusy);
    top->addStretch(1);
    layout->addLayout(top);
    _fileHeader = _entityFileHeader(panel);
    layout->addWidget(_fileHeader);
    _tabErrorLabel = new QLabel(panel);
    _tabErrorLabel->setObjectName(u"entity-tab-error"_s);
    _tabErrorLabel->setTextFormat(Qt::PlainText);
    _tabErrorLabel->setWordWrap(true);
    _tabErrorLabel->setStyleSheet(u"color: #B3261E;"_s);
    layout->addWidget(_tabErrorLabel);
    _tableHolder = new QVBoxLayout;
    _tableHolder->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(_tableHolder);
    _tabEmpty = new QLabel(panel);
    _tabEmpty->setObjectName(u"entity-tab-empty"_s);
    _tabEmpty->setTextFormat(Qt::PlainText);
    _tabEmpty->setStyleSheet(u"color: #6B7280;"_s);
    layout->addWidget(_tabEmpty);
    _methodsSection = _contactMethodsSection(panel);
    layout->addWidget(_methodsSection);
    layout->addStretch(1);
    return panel;
}

QWidget *_EntityFormDialog::_contactMethodsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(u"entity-contact-methods"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    auto *heading = new QHBoxLayout;
    // Its sentence holds the contact's name: fitted to the heading's width, "…" where cut.
    _methodsHeading = new VlOutsideLabel(section);
    _methodsHeading->setObjectName(u"entity-contact-methods-heading"_s);
    QFont bold = _methodsHeading->font();
    bold.setBold(true);
    _methodsHeading->setFont(bold);
    heading->addWidget(_methodsHeading, 1);
    _newMethod = new QPushButton(section);
    _newMethod->setObjectName(u"entity-contact-method-new"_s);
    vlRetranslate(_newMethod, [this] { _newMethod->setText(vlTr(u"Nova forma"_s)); });
    _newMethod->setMinimumHeight(36);
    connect(_newMethod, &QPushButton::clicked, this, [this] { later([this] { (void)_state->_openContactMethod(); }); });
    heading->addWidget(_newMethod);
    column->addLayout(heading);
    _methodsProgress = new QProgressBar(section);
    _methodsProgress->setObjectName(u"entity-contact-methods-loading"_s);
    _methodsProgress->setRange(0, 0);
    _methodsProgress->setMaximumHeight(4);
    _methodsProgress->setTextVisible(false);
    column->addWidget(_methodsProgress);
    _methodsHolder = new QVBoxLayout;
    _methodsHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_methodsHolder);
    return section;
}

QWidget *_EntityFormDialog::_entityFileHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(u"entity-file-header"_s);
    auto *flow = new VlFieldFlowLayout(header);
    auto *description = new QWidget(header);
    auto *column = new QVBoxLayout(description);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *caption = new QLabel(description);
    caption->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    vlRetranslate(caption, [caption] { caption->setText(vlTr(u"Descrição"_s)); });
    column->addWidget(caption);
    _fileDescription = new QLineEdit(description);
    _fileDescription->setObjectName(u"entity-file-description"_s);
    _fileDescription->setMaxLength(250);
    _fileDescription->setMinimumHeight(36);
    connect(_fileDescription, &QLineEdit::textEdited, this,
            [this](const QString &text) { _state->setFileDescription(text); });
    caption->setBuddy(_fileDescription);
    column->addWidget(_fileDescription);
    flow->addField(description, fit(300));
    _chooseFile = new QPushButton(vlLineIcon(u"paperclip"_s), QString(), header);
    _chooseFile->setObjectName(u"entity-file-choose"_s);
    vlRetranslate(_chooseFile, [this] { _chooseFile->setText(vlTr(u"Escolher ficheiro"_s)); });
    _chooseFile->setMinimumHeight(40);
    connect(_chooseFile, &QPushButton::clicked, this, [this] { (void)_state->_chooseEntityFile(); });
    flow->addField(_chooseFile, 190);
    _fileName = new QLabel(header);
    _fileName->setObjectName(u"entity-file-name"_s);
    _fileName->setTextFormat(Qt::PlainText);
    _fileName->setMinimumHeight(40);
    flow->addField(_fileName, 200);
    _upload = new QPushButton(header);
    _upload->setObjectName(u"entity-file-upload"_s);
    _upload->setMinimumHeight(40);
    connect(_upload, &QPushButton::clicked, this, [this] { (void)_state->_uploadEntityFile(); });
    flow->addField(_upload, 140);
    QSizePolicy policy = header->sizePolicy();
    policy.setHeightForWidth(true);
    header->setSizePolicy(policy);
    return header;
}

void _EntityFormDialog::later(std::function<void()> action)
{
    QPointer<_EntityFormDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, action = std::move(action)] {
            if (self)
                action();
        },
        Qt::QueuedConnection);
}

void _EntityFormDialog::tapRow(int tab, int row)
{
    const bool methods = tab == 10;
    const auto rows = methods ? std::optional<VlRows>(_state->contactMethods()) : _state->tabRows(tab);
    if (!rows || row < 0 || row >= rows->size())
        return;
    const VlRow picked = rows->at(row);
    if (tab == 8 && _state->rowDeleting())
        return;
    later([this, tab, picked] {
        if (tab == 1)
            (void)_state->_selectContact(picked);
        else if (tab == 6)
            (void)_state->_openEntityFile(picked);
        else if (tab == 10)
            (void)_state->_openContactMethod(picked);
        else
            (void)_state->_openTabDialog(tab, picked);
    });
}

QTableWidget *_EntityFormDialog::_vlTable(const VlRows &rows, int tab)
{
    const QList<PosVlColumn> &columns = State::_tableColumns(tab);
    const int actionWidth = tab == 6 || tab == 8 ? 100 : 52;
    auto *table = new QTableWidget(int(rows.size()), int(columns.size()) + 1);
    table->setObjectName(tab == 10 ? u"entity-methods-table"_s : u"entity-tab-table"_s);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setWordWrap(false);
    VlCellDelegate::install(table);
    table->verticalHeader()->hide();
    // Rows tall enough to tap.
    table->verticalHeader()->setDefaultSectionSize(40);
    QHeaderView *header = table->horizontalHeader();
    header->setMinimumSectionSize(40);
    QStringList labels;
    QList<VlColumnSpec> kinds;
    for (const PosVlColumn &column : columns) {
        labels.append(column.label);
        kinds.append({vlColumnKindOf(column.keys.value(0))});
    }
    labels.append(QString());
    // The row's keys stand at its end, pinned there where the other columns scroll sideways.
    kinds.append({VlColumnKind::Action, actionWidth});
    vlSetHeadings(table, labels);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    VlTableFit::Options options;
    options.maxLines = 1;
    options.toRows = true;
    VlTableFit *fit = VlTableFit::attach(table, kinds, options);
    const bool deleting = _state->rowDeleting();
    for (int r = 0; r < rows.size(); ++r) {
        const VlRow &row = rows.at(r);
        for (int c = 0; c < columns.size(); ++c) {
            // A cell shows a line of the server's text, its tooltip more of it.
            const QString cell = _state->cellText(tab, columns.at(c), row);
            auto *item = new QTableWidgetItem(vlOutsideLine(cell));
            item->setToolTip(vlPlainToolTip(cell));
            table->setItem(r, c, item);
        }
        auto *actions = new QWidget;
        auto *line = new QHBoxLayout(actions);
        line->setContentsMargins(2, 0, 2, 0);
        line->setSpacing(2);
        const auto addButton = [&](const QString &icon, const QString &tip, const QString &name, bool enabled,
                                   std::function<void()> run) {
            auto *button = new QToolButton(actions);
            button->setObjectName(name);
            button->setIcon(vlLineIcon(icon));
            button->setToolTip(vlTr(tip));
            button->setAutoRaise(true);
            button->setEnabled(enabled);
            connect(button, &QToolButton::clicked, this, [this, run] { later(run); });
            line->addWidget(button);
        };
        if (tab == 6) {
            addButton(u"open-external"_s, u"Abrir ficheiro"_s, u"entity-row-open"_s, true,
                      [this, row] { (void)_state->_openEntityFile(row); });
            addButton(u"close"_s, u"Eliminar ficheiro"_s, u"entity-row-delete"_s, true,
                      [this, row] { (void)_state->_openTabDialog(6, row); });
        } else if (tab == 8) {
            addButton(u"pencil"_s, u"Alterar registo"_s, u"entity-row-edit"_s, !deleting,
                      [this, row] { (void)_state->_openTabDialog(8, row); });
            if (!State::_systemRecord(row))
                addButton(u"close"_s, u"Eliminar"_s, u"entity-row-delete"_s, !deleting,
                          [this, row] { (void)_state->_deleteEntityTabRow(8, row); });
        } else {
            addButton(u"pencil"_s, u"Alterar registo"_s, u"entity-row-edit"_s, true, [this, tab, row] {
                if (tab == 10)
                    (void)_state->_openContactMethod(row);
                else
                    (void)_state->_openTabDialog(tab, row);
            });
        }
        line->addStretch(1);
        fit->setCellWidget(r, int(columns.size()), actions);
    }
    connect(table, &QTableWidget::cellClicked, this, [this, tab](int r, int) { tapRow(tab, r); });
    fit->refit();
    return table;
}

QWidget *_EntityFormDialog::_entityMapPanel()
{
    QFrame *panel = borderedPanel(u"entity-map-panel"_s);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto *title = new QLabel(panel);
    title->setObjectName(u"entity-map-title"_s);
    vlRetranslate(title, [title] { title->setText(vlTr(u"Google Maps"_s)); });
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    _mapAddress = new QLabel(panel);
    _mapAddress->setObjectName(u"entity-map-address"_s);
    _mapAddress->setTextFormat(Qt::PlainText);
    _mapAddress->setWordWrap(true);
    layout->addWidget(_mapAddress);
    auto *frame = new QFrame(panel);
    frame->setObjectName(u"entity-map-frame"_s);
    frame->setStyleSheet(u"QFrame#entity-map-frame { border: 1px solid #D1D5DB; border-radius: 12px; }"_s);
    frame->setFixedHeight(420);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    // Built empty; it gets its address (and loads the web view) only while the tab is shown.
    _map = new EntityGoogleMap(QString(), frame);
    frameLayout->addWidget(_map);
    layout->addWidget(frame);
    layout->addStretch(1);
    return panel;
}

// ---------------------------------------------------------------- rendering

void _EntityFormDialog::renderTabPanel(int tab)
{
    _newRow->setText(vlTr(State::tabNewRowText(tab)));
    _newRow->setVisible(tab != 6);
    _newRow->setEnabled(!_state->isNew());
    _tabBusy->setVisible(_state->tabLoading());
    _fileHeader->setVisible(tab == 6);
    if (tab == 6) {
        const bool uploading = _state->uploading();
        if (_fileDescription->text() != _state->fileDescription())
            _fileDescription->setText(_state->fileDescription());
        _fileDescription->setReadOnly(uploading);
        _chooseFile->setEnabled(!uploading);
        const auto &file = _state->chosenFile();
        _fileName->setText(file ? file->name : vlTr(u"Nenhum ficheiro selecionado"_s));
        _upload->setText(vlTr(uploading ? u"A guardar…"_s : u"Adicionar"_s));
        _upload->setEnabled(file.has_value() && !uploading);
    }
    const auto &error = _state->tabError();
    _tabErrorLabel->setText(error ? VelmoraErrorText::localize(*error) : QString());
    _tabErrorLabel->setVisible(bool(error));
    const auto rows = _state->tabRows(tab);
    const bool deleting = _state->rowDeleting();
    // Headers, tooltips and some cells are translated: a table drawn in another language is
    // drawn again.
    const QString language = VlTranslations::code();
    if (_tableTab != tab || _tableRows != rows || _tableDeleting != deleting || _tableLanguage != language) {
        // Rebuilt only when its rows change, never from inside one of its own taps (see later()).
        if (_table) {
            _table->hide();
            _table->deleteLater();
        }
        _table = _vlTable(rows.value_or(VlRows()), tab);
        _tableHolder->addWidget(_table);
        _tableTab = tab;
        _tableRows = rows;
        _tableDeleting = deleting;
        _tableLanguage = language;
    }
    _table->setVisible(!error);
    const bool empty = !error && (!rows || rows->isEmpty()) && !_state->tabLoading();
    _tabEmpty->setText(
        vlTr(u"Nenhum {p0}."_s, VlTrOptions{std::nullopt, {{u"p0"_s, vlTr(State::tabLabel(tab)).toLower()}}}));
    _tabEmpty->setVisible(empty);

    _methodsSection->setVisible(tab == 1);
    if (tab == 1) {
        _methodsHeading->setOutsideText(_state->contactMethodsHeading());
        const bool loading = _state->contactMethodsLoading();
        _newMethod->setEnabled(_state->selectedContact().has_value() && !loading);
        _methodsProgress->setVisible(loading);
        if (!_methodsTable || _methodsRows != _state->contactMethods() || _methodsLanguage != language) {
            if (_methodsTable) {
                _methodsTable->hide();
                _methodsTable->deleteLater();
            }
            _methodsTable = _vlTable(_state->contactMethods(), 10);
            _methodsHolder->addWidget(_methodsTable);
            _methodsRows = _state->contactMethods();
            _methodsLanguage = language;
        }
    }
}

void _EntityFormDialog::nameByParty()
{
    const VlParty party = vlPartyOfType(_state->entityType());
    if (_namedParty == party)
        return;
    _namedParty = party;
    if (_map)
        _map->setParty(party);
    // The form's heading and its key name one action: one label.
    const VlAction action = _state->isNew() ? vlCreateAction(party) : vlEditAction(party);
    _mode->setText(vlLabelOn(_mode, action));
    _save->setText(vlLabelOn(_save, action));
}

void _EntityFormDialog::render()
{
    _rendering = true;
    nameByParty();
    const bool saving = _state->saving();
    const bool isNew = _state->isNew();
    const bool brazil = _state->countryIsBrazil();

    renderTabs();
    const int tab = _state->currentTab();
    QWidget *page = tab == 0 ? _ficha : tab == 9 ? _mapPage : _tabsPage;
    if (_pages->currentWidget() != page) {
        // The stack takes the height of the page shown, not of its tallest page.
        for (QWidget *each : {_ficha, _tabsPage, _mapPage})
            each->setSizePolicy(QSizePolicy::Preferred, each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        _pages->setCurrentWidget(page);
        _pages->adjustSize();
        _pages->updateGeometry();
    }

    // The record's values as fields show outside text: a value too long for a field is shown cut,
    // the field read-only; the form keeps the whole value.
    for (auto it = _edits.cbegin(); it != _edits.cend(); ++it)
        vlSetOutsideText(it.value(), _state->text(it.key()));
    if (_notes)
        vlSetOutsideText(_notes, _state->text(u"Observacoes"_s));
    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it) {
        const QString error = _state->fieldError(it.key());
        it.value()->setText(error);
        it.value()->setVisible(!error.isEmpty());
    }
    _boxes.value(u"Entidade"_s)->setVisible(!isNew);
    _private->setVisible(isNew);
    _boxes.value(u"IE"_s)->setVisible(brazil);
    _boxes.value(u"Numero_Estadual"_s)->setVisible(brazil);
    _active->setChecked(_state->active());
    _private->setChecked(_state->isPrivate());
    _active->setEnabled(!saving);
    _private->setEnabled(!saving);

    for (auto it = _lists.cbegin(); it != _lists.cend(); ++it) {
        const QString key = it.key();
        VlValueList *list = it.value();
        QPointer<_EntityFormDialog> self(this);
        VlValueList::OnChanged onChanged;
        if (key == "Tipo_Entidade"_L1) {
            list->rebuild(valueOrNone(_state->entityType()), itemsOf(_state->list(State::EntityTypes)));
            onChanged = [self](const QString &code) {
                if (self)
                    self->_state->setEntityType(code);
            };
        } else if (key == "Cor"_L1) {
            const QString colour = _state->text(u"Cor"_s).trimmed();
            list->rebuild(colour.isEmpty() ? u"Green"_s : colour, itemsOf(State::colours(), true));
            onChanged = [self](const QString &code) {
                if (self)
                    self->_state->setText(u"Cor"_s, code);
            };
        } else {
            const QString current = _state->text(key).trimmed();
            const auto which = State::listOfKey(key);
            const QList<VlLookupValue> options = which ? _state->list(*which) : State::crtOptions();
            QList<VlLookupValue> items = VlFormHelpers::_lookupWithCurrent(options, current);
            list->rebuild(valueOrNone(current), itemsOf(items, !which));
            onChanged = [self, key](const QString &code) {
                // The choice may empty and reload lists this very field shows: applied once the
                // field's own callback has returned.
                QMetaObject::invokeMethod(
                    self,
                    [self, key, code] {
                        if (self)
                            self->_state->choose(key, code);
                    },
                    Qt::QueuedConnection);
            };
        }
        list->setOnChanged(saving ? VlValueList::OnChanged() : onChanged);
    }
    for (QToolButton *refresh : std::as_const(_refreshButtons))
        refresh->setEnabled(!saving && !_state->lookupsLoading());

    if (tab != 0 && tab != 9)
        renderTabPanel(tab);

    // The server's address as a short block above the map, and as one line for the map to find.
    const QString address = _state->_entityMapAddress();
    _mapAddress->setText(address.isEmpty()
                             ? vlTr(u"Morada não preenchida"_s)
                             : vlOutsideBlock(_state->_entityMapAddress(EntityAddressForm::Shown),
                                              2 * VlOutsideText::lineCharacters, 3, VlOutsideText::boxRun));
    if (tab == 9)
        _map->setAddress(vlOutsideLine(address));

    const auto &saveError = _state->saveError();
    _saveError->setText(saveError.value_or(QString()));
    _saveError->setVisible(saveError.has_value());
    _back->setEnabled(!saving);
    _save->setEnabled(!saving);
    _saveRing->setVisible(saving);
    _rendering = false;
}
